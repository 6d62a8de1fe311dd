#pragma once

// The one line the subprogram writes on standard error when it ends through
// an unhandled exception (or the C runtime's abort): what happened, where,
// in which camera-library call, and what became of the dump. Formatted into a
// fixed buffer: the fault path allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace camsub::fault {

struct MemoryAccess {
    std::uint64_t kind;     // the system's code: 0 read, 1 write, 8 execute
    std::uint64_t address;  // the address that was touched
};

enum class DumpOutcome {
    NotRequested,
    Written,         // `dumpText` is the file
    FolderMissing,   // `dumpText` is the folder
    NotAFolder,      // `dumpText` is the folder
    NameTooLong,     // `dumpText` is the folder
    NotCreated,      // `dumpText` is the file, `dumpError` the system's error
    LibraryMissing,  // the dump library could not be loaded; `dumpError`
    WriteFailed,     // `dumpText` is the file, `dumpError` the system's error
    TimedOut,        // not finished within the fault path's time; `dumpText` is the file
};

struct FaultFacts {
    bool abort = false;  // the C runtime's abort rather than an exception: no code or address
    std::uint32_t code = 0;
    std::optional<MemoryAccess> access;  // access violations only
    std::uint64_t address = 0;           // of the faulting instruction
    std::string_view module;             // file name of the module holding `address`; empty: none
    std::uint64_t moduleBase = 0;
    unsigned addressDigits = 16;         // 16 on 64-bit, 8 on 32-bit
    const char* cameraExport = nullptr;  // null: outside the camera library
    std::int32_t command = 0;
    std::int32_t device = 0;
    DumpOutcome dump = DumpOutcome::NotRequested;
    std::string_view dumpText;  // UTF-8
    std::uint32_t dumpError = 0;
};

// "access violation", "stack overflow", ...; "exception" for a code without a name.
std::string_view exceptionName(std::uint32_t code);

class FaultLine {
public:
    // Room for every fixed part and a dump path of a few hundred characters;
    // a longer path is cut, the line end never is.
    static constexpr std::size_t kCapacity = 1024;

    std::string_view text() const { return {data_.data(), size_}; }
    void append(std::string_view text);
    void appendHex(std::uint64_t value, unsigned minimumDigits);
    void appendDecimal(std::int64_t value);
    // "\r\n", always kept room for.
    void end();

private:
    std::array<char, kCapacity> data_{};
    std::size_t size_ = 0;
};

// ", dump <file>" or ", no dump: <why>"; nothing for NotRequested.
void appendDump(FaultLine& line, DumpOutcome outcome, std::string_view text, std::uint32_t error);

// The whole line, "\r\n" included, e.g.
// "orviZILCAMSub: fault 0xC0000005 access violation (writing 0x0000000000000000) at ORVIZIL_CAM.dll+0x1A2B in
// ORVI_GetDeviceList, command 5, device 0" (one line).
FaultLine formatFaultLine(const FaultFacts& facts);

}  // namespace camsub::fault
