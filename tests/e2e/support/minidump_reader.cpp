/*
 * Parses a minidump from a copy of the whole file in memory. readMinidump checks the signature,
 * then walks the stream directory and takes what it needs from the exception, thread list and
 * module list streams, skipping other types. Each read goes through Bytes, which yields nullopt
 * for a range outside the file, and one such miss gives up the whole dump.
 */
#include "minidump_reader.h"

#include <windows.h>

#include <dbghelp.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace camsub::e2e {
namespace {

class Bytes {
public:
    explicit Bytes(std::vector<char> data) : data_(std::move(data)) {}

    // The object at `offset`, when it lies wholly inside the file.
    template <typename T>
    std::optional<T> at(std::uint64_t offset) const {
        // The first test keeps the unsigned subtraction in the second from wrapping.
        if (offset > data_.size() || data_.size() - offset < sizeof(T)) return std::nullopt;
        T value;
        // Offsets in the file need not be aligned for T, so the bytes are copied out.
        std::memcpy(&value, data_.data() + offset, sizeof(T));
        return value;
    }

    // A minidump string is a byte count followed by UTF-16 text: a count of 12 means 6 units
    // starting at offset + 4.
    std::optional<std::wstring> string(std::uint64_t offset) const {
        const auto length = at<ULONG32>(offset);
        if (!length || *length % 2 != 0 || data_.size() - offset - 4 < *length) return std::nullopt;
        std::wstring text(*length / 2, L'\0');
        std::memcpy(text.data(), data_.data() + offset + 4, *length);
        return text;
    }

private:
    std::vector<char> data_;
};

}  // namespace

std::optional<Minidump> readMinidump(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives no bytes, so the header read below fails.
    const Bytes bytes(std::vector<char>(std::istreambuf_iterator<char>(in), {}));
    const auto header = bytes.at<MINIDUMP_HEADER>(0);
    // "MDMP", little-endian.
    constexpr ULONG32 kSignature = 0x504D444D;
    if (!header || header->Signature != kSignature) return std::nullopt;

    Minidump dump;
    for (ULONG32 i = 0; i < header->NumberOfStreams; ++i) {
        // Widening `i` makes the offset 64-bit, so a huge stream count runs out of range instead
        // of wrapping back into the file.
        const auto entry =
            bytes.at<MINIDUMP_DIRECTORY>(header->StreamDirectoryRva + std::uint64_t{i} * sizeof(MINIDUMP_DIRECTORY));
        if (!entry) return std::nullopt;
        const std::uint64_t rva = entry->Location.Rva;
        if (entry->StreamType == ExceptionStream) {
            const auto stream = bytes.at<MINIDUMP_EXCEPTION_STREAM>(rva);
            if (!stream) return std::nullopt;
            // exceptionCode stays empty for a dump without an exception stream.
            dump.exceptionCode = stream->ExceptionRecord.ExceptionCode;
            dump.exceptionAddress = stream->ExceptionRecord.ExceptionAddress;
            dump.exceptionThread = stream->ThreadId;
        } else if (entry->StreamType == ThreadListStream) {
            const auto count = bytes.at<ULONG32>(rva);
            if (!count) return std::nullopt;
            dump.threadCount = *count;
        } else if (entry->StreamType == ModuleListStream) {
            const auto count = bytes.at<ULONG32>(rva);
            if (!count) return std::nullopt;
            // A count larger than the file can hold ends at the first read past its end.
            for (ULONG32 m = 0; m < *count; ++m) {
                // MINIDUMP_MODULE is packed in the file: 108 bytes each, after the count.
                constexpr std::uint64_t kModuleSize = 108;
                // Module 2, for example, starts at rva + 4 + 216.
                const std::uint64_t at = rva + 4 + m * kModuleSize;
                const auto base = bytes.at<ULONG64>(at);
                const auto size = bytes.at<ULONG32>(at + 8);
                // Base (8 bytes), size, checksum and time stamp (4 each) come before the name's
                // offset, hence 20.
                const auto nameRva = bytes.at<ULONG32>(at + 20);
                if (!base || !size || !nameRva) return std::nullopt;
                const auto name = bytes.string(*nameRva);
                if (!name) return std::nullopt;
                dump.modules.push_back(MinidumpModule{*base, *size, *name});
            }
        }
    }
    return dump;
}

}  // namespace camsub::e2e
