/*
 * Writes the one line that reports a crash: what was raised, where, during which command and on
 * which device, and what became of the dump. formatFaultLine puts the parts in order, appendDump
 * adds the last one and end() closes the line. All text goes through FaultLine::append, which cuts
 * what does not fit but keeps room for the line end, so callers need not check lengths. Numbers
 * are built in small local arrays, without streams or std::string.
 */
#include "fault/fault_line.h"

#include <algorithm>

#include "fault/exception_codes.h"

namespace camsub::fault {
namespace {

// append holds back this many bytes and end() fills them, so both must use the same constant.
constexpr std::string_view kLineEnd = "\r\n";

struct NamedCode {
    std::uint32_t code;
    std::string_view name;
};

// Searched from the top by exceptionName. The codes are all different, so their order does not
// matter.
constexpr NamedCode kNamedCodes[] = {
    {kAccessViolation, "access violation"},
    {kStackOverflow, "stack overflow"},
    {kIllegalInstruction, "illegal instruction"},
    {0xC0000096, "privileged instruction"},
    {kIntegerDivideByZero, "integer division by zero"},
    {0xC0000095, "integer overflow"},
    {kBreakpoint, "breakpoint"},
    {0x80000004, "single step"},
    {0x80000002, "misaligned data"},
    {0xC0000006, "in-page error"},
    {0xC000008C, "array bounds exceeded"},
    {0xC000008D, "floating-point denormal operand"},
    {0xC000008E, "floating-point division by zero"},
    {0xC000008F, "floating-point inexact result"},
    {0xC0000090, "floating-point invalid operation"},
    {0xC0000091, "floating-point overflow"},
    {0xC0000092, "floating-point stack check"},
    {0xC0000093, "floating-point underflow"},
    {0xC0000008, "invalid handle"},
    {0xC0000025, "noncontinuable exception"},
    {0xC0000026, "invalid disposition"},
    {0xC0000374, "heap corruption"},
    {0xC0000409, "stack buffer overrun"},
    // What MSVC's and MinGW g++'s C++ runtimes raise for a throw.
    {0xE06D7363, "C++ exception"},
    {0x20474343, "C++ exception"},
};

std::string_view accessVerb(std::uint64_t kind) {
    switch (kind) {
        case kReadAccess: return "reading";
        case kWriteAccess: return "writing";
        case kExecuteAccess: return "executing";
        default: return "touching";
    }
}

}  // namespace

// The view points at a string literal and stays valid for as long as the program runs. A code that
// is not in the table gives the plain word "exception"; formatFaultLine prints the number before
// it, so nothing is lost.
std::string_view exceptionName(std::uint32_t code) {
    for (const NamedCode& named : kNamedCodes) {
        if (named.code == code) return named.name;
    }
    return "exception";
}

// With room for 5 bytes, a text of 8 loses its last 3 without notice, and later calls then add
// nothing. Must not be called after end(): size_ would include the line end, and the unsigned
// subtraction could wrap.
void FaultLine::append(std::string_view text) {
    const std::size_t room = kCapacity - kLineEnd.size() - size_;
    const std::size_t taken = std::min(room, text.size());
    std::copy_n(text.data(), taken, data_.data() + size_);
    size_ += taken;
}

// Digits come out lowest first, are padded with zeros and then reversed: 0x1A3 with at least 8
// digits is collected as 3, A, 1 and five zeros, and printed as 000001A3. Zero still gives one
// digit. Sixteen places hold any 64-bit value, and a larger minimum is held to 16.
void FaultLine::appendHex(std::uint64_t value, unsigned minimumDigits) {
    char digits[16];
    unsigned count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < sizeof digits);
    while (count < minimumDigits && count < sizeof digits) digits[count++] = '0';
    char text[16];
    for (unsigned i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    append({text, count});
}

void FaultLine::appendDecimal(std::int64_t value) {
    // Filled from the back. The longest value, the 64-bit minimum, takes 19 digits and a sign, so
    // 24 bytes are enough.
    char text[24];
    std::size_t at = sizeof text;
    // Negative numbers are built digit by digit without negating the minimum.
    const bool negative = value < 0;
    do {
        // The remainder has the sign of the value: -42 gives -2 and then -4, each turned positive
        // on its own, and the sign goes in front last.
        const int digit = static_cast<int>(value % 10);
        text[--at] = static_cast<char>('0' + (negative ? -digit : digit));
        value /= 10;
    } while (value != 0);
    if (negative) text[--at] = '-';
    append({text + at, sizeof text - at});
}

// Called once, after the last append. It writes without a check, relying on the bytes append held
// back.
void FaultLine::end() {
    std::copy(kLineEnd.begin(), kLineEnd.end(), data_.data() + size_);
    size_ += kLineEnd.size();
}

// What `text` and `error` mean depends on the outcome: `text` is the dump's file or its folder,
// and `error` is read just for the three outcomes that print it. NotRequested adds nothing, so the
// line then ends after the device.
void appendDump(FaultLine& line, DumpOutcome outcome, std::string_view text, std::uint32_t error) {
    switch (outcome) {
        case DumpOutcome::NotRequested: return;
        case DumpOutcome::Written:
            line.append(", dump ");
            line.append(text);
            return;
        case DumpOutcome::FolderMissing:
            line.append(", no dump: the folder ");
            line.append(text);
            line.append(" does not exist");
            return;
        case DumpOutcome::NotAFolder:
            line.append(", no dump: ");
            line.append(text);
            line.append(" is not a folder");
            return;
        case DumpOutcome::NameTooLong:
            line.append(", no dump: the folder name is too long for a file in it: ");
            line.append(text);
            return;
        case DumpOutcome::NotCreated:
            line.append(", no dump: ");
            line.append(text);
            line.append(" cannot be created (error ");
            // Widened to a signed 64-bit number, so a code above 2^31 still prints as positive.
            line.appendDecimal(error);
            line.append(")");
            return;
        case DumpOutcome::LibraryMissing:
            line.append(", no dump: dbghelp.dll cannot be loaded from the system folder (error ");
            line.appendDecimal(error);
            line.append(")");
            return;
        case DumpOutcome::WriteFailed:
            line.append(", no dump: writing ");
            line.append(text);
            line.append(" failed (error 0x");
            // Shown as eight hex digits, unlike the decimal errors above: 5 would read 0x00000005
            // here.
            line.appendHex(error, 8);
            line.append(")");
            return;
        case DumpOutcome::TimedOut:
            line.append(", no dump: ");
            line.append(text);
            line.append(" was not finished in time");
            return;
    }
}

// For a write to 0x10 with 8 address digits, at 0x10001234 in a module cam.dll based at
// 0x10000000, the middle part reads "0xC0000005 access violation (writing 0x00000010) at
// cam.dll+0x1234". With facts.abort set, the code, access, module and address are not used.
FaultLine formatFaultLine(const FaultFacts& facts) {
    FaultLine line;
    line.append("orviZILCAMSub: fault ");
    if (facts.abort) {
        line.append("abort (the C runtime's abort, as after a C++ exception nobody caught)");
    } else {
        line.append("0x");
        line.appendHex(facts.code, 8);
        line.append(" ");
        line.append(exceptionName(facts.code));
        if (facts.access) {
            line.append(" (");
            line.append(accessVerb(facts.access->kind));
            line.append(" 0x");
            line.appendHex(facts.access->address, facts.addressDigits);
            line.append(")");
        }
        line.append(" at ");
        if (facts.module.empty()) {
            line.append("0x");
            line.appendHex(facts.address, facts.addressDigits);
            line.append(" (in no module)");
        } else {
            line.append(facts.module);
            line.append("+0x");
            // The offset stays the same wherever the module was loaded, unlike the address itself.
            // moduleBase must not lie above address, or the unsigned difference would be huge.
            line.appendHex(facts.address - facts.moduleBase, 1);
        }
    }
    if (facts.cameraExport != nullptr) {
        line.append(" in ");
        line.append(facts.cameraExport);
    } else {
        line.append(" outside the camera library");
    }
    line.append(", command ");
    line.appendDecimal(facts.command);
    line.append(", device ");
    line.appendDecimal(facts.device);
    // Comes last, so when a long path fills the line, the dump's text is cut and the fault,
    // command and device before it are kept.
    appendDump(line, facts.dump, facts.dumpText, facts.dumpError);
    line.end();
    return line;
}

}  // namespace camsub::fault
