#include "block_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <vector>

#include "text/utf8_decode.h"
#include "toolkit/text_encoding.h"

namespace camsub::host {

using testbed::concat;
using testbed::escapeForJson;
using testbed::escapeForTerminal;
using testbed::toUtf8;

namespace {

// printf into a string of the length the result needs, so that no field,
// however long, is cut.
std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    // The measuring pass uses up the list it is given, so it gets a copy; reading `arguments`
    // twice would be undefined.
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, measuring);
    va_end(measuring);
    // A negative length, vsnprintf's sign of an encoding error, gives an empty string just as a
    // zero length does.
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The size passed counts the ending zero, which lands on the string's own terminator at
    // data()[size()]. Without the + 1 the last character would be cut.
    if (length > 0) std::vsnprintf(out.data(), out.size() + 1, pattern, arguments);
    va_end(arguments);
    return out;
}

// A field's offset in the block, for the table's first column.
constexpr unsigned at(std::size_t offset) { return static_cast<unsigned>(offset); }

// A zero-ended text inside a fixed field: its content and whether the zero was there.
template <typename Unit, std::size_t N>
std::pair<std::basic_string_view<Unit>, bool> fieldText(const Unit (&field)[N]) {
    // The search stops at the array's end, so a field without a zero gives all N units and false,
    // while "AB", zero, leftovers gives "AB" and true. The view points into the field and must not
    // outlive the block.
    const auto end = std::find(std::begin(field), std::end(field), Unit{0});
    return {std::basic_string_view<Unit>(field, static_cast<std::size_t>(end - std::begin(field))),
            end != std::end(field)};
}

// `first` stands for the whole area only while `uniform` is true; otherwise it is just the first
// byte.
struct ReservedBytes {
    bool uniform;
    std::uint8_t first;
};

// Taking the parameter by the member's own array type keeps its length, so the check covers the
// whole area even if the block's layout changes.
ReservedBytes inspect(const decltype(SharedBlock::reserved1)& bytes) {
    return {std::all_of(std::begin(bytes), std::end(bytes), [&](std::uint8_t b) { return b == bytes[0]; }), bytes[0]};
}

// An area filled with 255 reads "all 0xFF"; a single differing byte makes it "mixed".
std::string describeReserved(const ReservedBytes& reserved) {
    return reserved.uniform ? format("all 0x%02X", reserved.first) : "mixed";
}

// The table shows this much of a text field; the JSON form always has all of it.
constexpr std::size_t kShownUnits = 64;

// Works for byte fields and for wide fields; `terminated` must be the flag that fieldText gave
// with the same text.
template <typename Unit>
std::string shownText(std::basic_string_view<Unit> text, bool terminated) {
    // The empty check comes first because text[0] does not exist in an empty text.
    const bool uniform = !text.empty() && std::all_of(text.begin(), text.end(), [&](Unit u) { return u == text[0]; });
    // A field filled to its end with one value is more likely a fill pattern than text, so its
    // value is named instead of repeated. A terminated "AAAA" is still shown as text.
    if (!terminated && uniform) {
        // The width is two hex digits for each byte of the unit: 2 for a byte, 4 for a two-byte
        // unit. Going through the unsigned type first keeps a negative char such as 0xCC from
        // widening to 0xFFFFFFCC.
        return format("no terminator, every %s 0x%0*X", sizeof(Unit) == 1 ? "byte" : "unit",
                      static_cast<int>(sizeof(Unit) * 2),
                      static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(text[0])));
    }
    // substr takes what there is when the text is shorter, so short texts pass through whole.
    const auto shown = text.substr(0, kShownUnits);
    std::string out;
    if constexpr (sizeof(Unit) == 1) {
        out = concat("\"", escapeForTerminal(shown), "\"");
    } else {
        // Wide units become UTF-8 first, so that both branches escape bytes.
        out = concat("\"", escapeForTerminal(toUtf8(shown)), "\"");
    }
    // Counted in units and put outside the quotes: a text of 100 units shows 64 and then "and 36
    // more".
    if (shown.size() < text.size()) out += format(" and %zu more", text.size() - shown.size());
    if (!terminated) out += " (no terminator)";
    return out;
}

std::string quotedTerminal(std::string_view text, bool terminated) { return shownText(text, terminated); }

std::string statusTerminal(const SharedBlock& block) {
    const auto [text, terminated] = fieldText(block.statusText);
    // The count is that of the whole text before its zero, even where the shown part was
    // shortened.
    return concat(shownText(text, terminated), format(" (%zu units)", text.size()));
}

// Adds the surrounding quotes itself, so callers pass the bare text.
std::string jsonString(std::string_view bytes) { return concat("\"", escapeForJson(bytes), "\""); }

// `"key": "text"` for valid UTF-8; else `"key": null, "keyHex": "43E9"`, so
// that no byte is read as a character it is not (0xE9 is not C3 A9).
std::string jsonBytes(std::string_view key, std::string_view bytes) {
    // The key is put in unescaped, so it has to be a plain name that needs no escaping.
    if (isValidUtf8(bytes)) return concat("\"", key, "\": ", jsonString(bytes));
    std::string hex;
    // Without the cast, a byte such as 0xE9 would be sign-extended where char is signed and print
    // as FFFFFFE9.
    for (const char byte : bytes) hex += format("%02X", static_cast<unsigned char>(byte));
    return concat("\"", key, "\": null, \"", key, "Hex\": \"", hex, "\"");
}

// The ends for which the exit code is reported as one the process chose, rather than as a crash, a
// time-out or a failed start.
bool exitedByItself(CamsubClientEnd end) {
    return end == CAMSUB_CLIENT_COMPLETED || end == CAMSUB_CLIENT_BLOCK_NOT_OPENED ||
           end == CAMSUB_CLIENT_BLOCK_NOT_MAPPED || end == CAMSUB_CLIENT_OTHER_EXIT_CODE;
}

std::string_view processEnd(CamsubClientEnd end) {
    if (exitedByItself(end)) return "exited";
    switch (end) {
        case CAMSUB_CLIENT_CRASHED: return "crashed";
        case CAMSUB_CLIENT_TIMED_OUT: return "timed-out";
        case CAMSUB_CLIENT_WAIT_FAILED: return "wait-failed";
        default: return "not-started";
    }
}

// Where a run was: {"command": 5, "device": 0, "export": "ORVI_GetDeviceNum"}, "export" null outside the camera
// library.
std::string jsonPlace(std::int32_t command, std::int32_t device, const char* cameraExport) {
    return concat(format("{\"command\": %d, \"device\": %d, \"export\": ", command, device),
                  cameraExport != nullptr ? jsonString(cameraExport) : std::string("null"), "}");
}

// Where a run terminated at the time-out was, when its note could be read.
std::string jsonHang(const CamsubClientResult& run) {
    // Both conditions count: the place fields are used only for a timed-out run whose place is
    // known, so that unset numbers never pass for a real command and device.
    if (run.end != CAMSUB_CLIENT_TIMED_OUT || !run.hangKnown) return "null";
    return jsonPlace(run.hangCommand, run.hangDevice, run.hangExport);
}

// Where a run that crashed was, when its fault line said so.
std::string jsonCrash(const CamsubClientResult& run) {
    if (run.end != CAMSUB_CLIENT_CRASHED || !run.crashKnown) return "null";
    return jsonPlace(run.crashCommand, run.crashDevice, run.crashExport);
}

// The fields of writtenFields or unknownFields, by their names in the block.
std::vector<std::string_view> fieldNames(std::uint32_t fields) {
    // The order here is the order of the names in both output forms, whatever order the bits have.
    static constexpr struct {
        std::uint32_t field;
        std::string_view name;
    } kFields[] = {
        {CAMSUB_CLIENT_WROTE_DEVICE_NO, "DeviceNo"},       {CAMSUB_CLIENT_WROTE_RESULT_CODE, "resultCode"},
        {CAMSUB_CLIENT_WROTE_SUCCESS_FLAG, "successFlag"}, {CAMSUB_CLIENT_WROTE_STATUS_TEXT, "statusText"},
        {CAMSUB_CLIENT_WROTE_IS_USB30, "IsUSB30"},         {CAMSUB_CLIENT_WROTE_PTYPE, "PType"},
        {CAMSUB_CLIENT_WROTE_DEVICES, "devices"},
    };
    std::vector<std::string_view> names;
    for (const auto& known : kFields) {
        // A bit without an entry in the table is passed over silently, so a new field flag needs
        // an entry here to be reported.
        if ((fields & known.field) != 0) names.push_back(known.name);
    }
    return names;
}

std::string joined(const std::vector<std::string_view>& names, std::string_view separator, std::string_view quote) {
    std::string out;
    // The separator goes before each name but the first, which is told by `out` still being empty.
    // With ", " and a double quote, DeviceNo and PType give "DeviceNo", "PType"; no names give an
    // empty string, which fits between JSON brackets.
    for (const std::string_view name : names) out += concat(out.empty() ? "" : separator, quote, name, quote);
    return out;
}

// What camsub_client read of the run from the block: the fields it wrote, the
// slots among them, whether it finished, and what cannot be told.
std::string describeReading(const CamsubClientResult& run) {
    // Stands unless a written bit is set.
    std::string out = "  the run wrote nothing";
    if (run.writtenFields != 0) {
        out = concat("  the run wrote ", joined(fieldNames(run.writtenFields), ", ", ""));
        // The slot count is given only along with the devices bit, as it says nothing when no slot
        // was written.
        if ((run.writtenFields & CAMSUB_CLIENT_WROTE_DEVICES) != 0) {
            out += format(" (%zu %s)", run.deviceCount, run.deviceCount == 1 ? "slot" : "slots");
        }
    }
    // Completion is told apart from writing: a run can have written fields and still not have
    // finished.
    out += run.blockComplete ? "; complete\n" : "; not complete: the command did not finish\n";
    if (run.unknownFields != 0) {
        out += concat("  not known whether it wrote ", joined(fieldNames(run.unknownFields), ", ", ""),
                      " (the block held what a run may write there)\n");
    }
    return out;
}

}  // namespace

// Both forms use this sentence, the table as its first line and the JSON as "description", so they
// agree on how the run ended.
std::string describeChildEnd(const CamsubClientResult& run) {
    if (exitedByItself(run.end)) return format("exit code %u", run.exitCode);
    switch (run.end) {
        case CAMSUB_CLIENT_CRASHED: {
            // An abort ends the process with a plain exit code, which would mislead if printed as
            // an exception number.
            std::string text = run.exitCode == CAMSUB_CLIENT_ABORT_EXIT_CODE
                                   ? std::string("crashed through the C runtime's abort (exit code 3)")
                                   : format("crashed with exception 0x%08X", run.exitCode);
            // Without a known place the sentence ends here, rather than naming a command and
            // device that were never learned.
            if (!run.crashKnown) return text;
            return concat(text,
                          run.crashExport != nullptr ? concat(" in ", run.crashExport)
                                                     : std::string(" outside the camera library"),
                          format(", command %d, device %d", run.crashCommand, run.crashDevice));
        }
        case CAMSUB_CLIENT_TIMED_OUT: return "timed out; terminated by the parent";
        default: return concat("not started: ", run.message);
    }
}

// The header lines come first, then one line for each field with its byte offset, then the slots.
std::string formatTable(const RunReport& report) {
    std::string out = concat("subprogram: ", describeChildEnd(report.run), "\n");
    if (!report.mapping) return out.append("block: none (no mapping was made)\n");
    if (!report.block) {
        // With no block, the mapping's size tells the two reasons apart: large enough means it was
        // never read, smaller means it could not hold a block.
        if (report.mapping->size >= CAMSUB_BLOCK_SIZE) return out.append("block: not read (nothing ran)\n");
        out += format("block: the mapping holds %zu bytes, less than the block's %u; not decoded\n",
                      report.mapping->size, CAMSUB_BLOCK_SIZE);
        return out;
    }
    const SharedBlock& b = *report.block;
    out += concat("block \"", escapeForTerminal(report.mapping->name), "\" (", report.mapping->kind,
                  format(", %zu bytes)\n", report.mapping->size));
    out += describeReading(report.run);
    out += format("  %7s  %-12s %s\n", "offset", "field", "value");
    constexpr std::size_t kReservedFirst = offsetof(SharedBlock, reserved1);
    // The last offset is inclusive, hence the - 1: 40 bytes from offset 20 would read 20..59.
    constexpr std::size_t kReservedLast = kReservedFirst + sizeof(SharedBlock::reserved1) - 1;
    out += format("  %7u  %-12s %u (0x%08X)\n", at(offsetof(SharedBlock, blockSize)), "blockSize", b.blockSize,
                  b.blockSize);
    out += format("  %7u  %-12s %d\n", at(offsetof(SharedBlock, resultCode)), "resultCode", b.resultCode);
    out += format("  %7u  %-12s %d\n", at(offsetof(SharedBlock, successFlag)), "successFlag", b.successFlag);
    out += format("  %7u  %-12s 0x%08X\n", at(offsetof(SharedBlock, reserved0)), "reserved0", b.reserved0);
    out += format("  %7u  %-12s %d\n", at(offsetof(SharedBlock, DeviceNo)), "DeviceNo", b.DeviceNo);
    // The range is formatted on its own first so that it can be right-aligned as one column entry;
    // the temporary behind c_str() lives until the whole statement ends.
    out += concat(format("  %7s  %-12s ", format("%u..%u", at(kReservedFirst), at(kReservedLast)).c_str(), "reserved1"),
                  describeReserved(inspect(b.reserved1)), "\n");
    out += format("  %7u  %-12s %d\n", at(offsetof(SharedBlock, IsUSB30)), "IsUSB30", b.IsUSB30);
    out += format("  %7u  %-12s %d\n", at(offsetof(SharedBlock, PType)), "PType", b.PType);
    out +=
        concat(format("  %7u  %-12s ", at(offsetof(SharedBlock, statusText)), "statusText"), statusTerminal(b), "\n");
    out += "  devices (the block holds no count; unwritten slots keep what was there)\n";
    // Goes through every slot whatever the run's device count is, so leftovers in unwritten slots
    // are visible too.
    for (std::size_t k = 0; k < CAMSUB_DEVICE_SLOT_COUNT; ++k) {
        const DeviceSlot& slot = b.devices[k];
        const auto [name, nameEnded] = fieldText(slot.name);
        const auto [sn, snEnded] = fieldText(slot.SN);
        // The number after @ is the slot's offset from the start of the block: that of `devices`
        // plus k whole slots.
        out += format("  slot %zu @%u: vendorId 0x%04X  productId 0x%04X  ChiID %u  nDevType %u  chUser 0x%02X\n", k,
                      at(offsetof(SharedBlock, devices) + k * sizeof(DeviceSlot)), slot.vendorId, slot.productId,
                      slot.ChiID, slot.nDevType, slot.chUser);
        out += concat("          name ", quotedTerminal(name, nameEnded), "\n");
        out += concat("          SN   ", quotedTerminal(sn, snEnded), "\n");
    }
    return out;
}

std::string formatJson(const RunReport& report) {
    const CamsubClientResult& run = report.run;
    std::string out = "{\n";
    // "end" is the coarse word and "run" the client's exact name for the same end. The exit code
    // is given for every end, so it has to be read together with them.
    out += concat("  \"subprogram\": {\"end\": \"", processEnd(run.end), "\", ",
                  format("\"exitCode\": %u, ", run.exitCode), "\"run\": \"", camsub_client_end_name(run.end),
                  "\", \"description\": ", jsonString(describeChildEnd(run)), ",\n    ",
                  jsonBytes("output", std::string_view(run.output, run.outputLength)), ",\n    ",
                  jsonBytes("errorOutput", std::string_view(run.errorOutput, run.errorOutputLength)), ",\n    ",
                  "\"crash\": ", jsonCrash(run), ", \"hang\": ", jsonHang(run), "},\n");
    // Each early return closes the object itself and sets the remaining keys to null, so the
    // result stays valid JSON with the same top-level keys.
    if (!report.mapping) return out.append("  \"mapping\": null,\n  \"block\": null\n}\n");
    out += concat("  \"mapping\": {\"name\": ", jsonString(report.mapping->name), ", \"kind\": \"",
                  report.mapping->kind, format("\", \"size\": %zu},\n", report.mapping->size));
    if (!report.block) return out.append("  \"block\": null\n}\n");
    const SharedBlock& b = *report.block;
    const auto [status, statusEnded] = fieldText(b.statusText);
    const ReservedBytes reserved = inspect(b.reserved1);
    out += "  \"block\": {\n";
    out +=
        format("    \"blockSize\": %u, \"resultCode\": %d, \"successFlag\": %d, \"reserved0\": %u, \"DeviceNo\": %d,\n",
               b.blockSize, b.resultCode, b.successFlag, b.reserved0, b.DeviceNo);
    out += concat("    \"reserved1\": ",
                  reserved.uniform ? format("{\"uniform\": true, \"byte\": %u}", reserved.first)
                                   : std::string("{\"uniform\": false}"),
                  ",\n");
    out += format("    \"IsUSB30\": %d, \"PType\": %d,\n", b.IsUSB30, b.PType);
    // The text is converted to UTF-8, but the unit count is taken before that, so it can differ
    // from the length of the string beside it.
    out +=
        concat("    \"statusText\": ", jsonString(toUtf8(status)), format(", \"statusTextUnits\": %zu", status.size()),
               ", \"statusTextTerminated\": ", statusEnded ? "true" : "false", ", \"status\": \"",
               camsub_client_status_name(run.status), "\",\n");
    // "written" and "unknown" are empty arrays when no bit is set. "deviceCount" comes from the
    // run, not from the block, and the array below does not shrink to it.
    out += concat("    \"complete\": ", run.blockComplete ? "true" : "false", ", \"written\": [",
                  joined(fieldNames(run.writtenFields), ", ", "\""), "], \"unknown\": [",
                  joined(fieldNames(run.unknownFields), ", ", "\""),
                  format("], \"deviceCount\": %zu,\n", run.deviceCount));
    out += "    \"devices\": [\n";
    for (std::size_t k = 0; k < CAMSUB_DEVICE_SLOT_COUNT; ++k) {
        const DeviceSlot& slot = b.devices[k];
        const auto [name, nameEnded] = fieldText(slot.name);
        const auto [sn, snEnded] = fieldText(slot.SN);
        out += format(
            "      {\"vendorId\": \"0x%04X\", \"productId\": \"0x%04X\", \"ChiID\": %u, \"nDevType\": %u, "
            "\"chUser\": \"0x%02X\",\n",
            slot.vendorId, slot.productId, slot.ChiID, slot.nDevType, slot.chUser);
        // name and SN go through jsonBytes, so bytes that are not valid UTF-8 appear under
        // "nameHex" or "SNHex". The last slot gets no comma, since JSON allows none before the
        // closing bracket.
        out += concat("       ", jsonBytes("name", name), ", \"nameTerminated\": ", nameEnded ? "true" : "false", ", ",
                      jsonBytes("SN", sn), ", \"SNTerminated\": ", snEnded ? "true" : "false", "}",
                      k + 1 < CAMSUB_DEVICE_SLOT_COUNT ? ",\n" : "\n");
    }
    // Closes the array, the block and the outer object, in that order.
    out += "    ]\n  }\n}\n";
    return out;
}

}  // namespace camsub::host
