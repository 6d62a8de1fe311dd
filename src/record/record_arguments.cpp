/*
 * Reads the recorder's command line into options or, when the first argument is --worker, into one
 * task for a child process. workerArguments is the way back: it writes the arguments that
 * parseWorker reads, so the two must change together. A refusal leaves ok false; the user's
 * options get an error naming the argument, a worker's only one fixed text. Numbers go through
 * decimalNumber and are then checked by the caller.
 */
#include "record/record_arguments.h"

#include <algorithm>
#include <charconv>

#include "record/worker_session.h"
#include "text/decimal.h"

namespace camsub::record {
namespace {

constexpr std::u16string_view kWorker = u"--worker";
constexpr std::u16string_view kProtocol = u"--protocol";

std::optional<std::int64_t> decimalNumber(std::u16string_view text) {
    // Ten digits reach at most 9999999999, which fits the 64-bit value, so from_chars below cannot
    // overflow and its result needs no check. Signs and blanks are refused like any other
    // non-digit.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::string digits;
    for (char16_t unit : text) {
        if (unit < u'0' || unit > u'9') return std::nullopt;
        digits += static_cast<char>(unit);
    }
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

std::string ascii(std::u16string_view text) {
    std::string out;
    // A unit outside ASCII becomes '?' instead of losing its high byte, which would turn U+0141
    // into 'A' and could make a wrong name match.
    for (char16_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

// --worker [--protocol HANDLE] list POLLS | --worker [--protocol HANDLE] call DEVICE EXPORT...
ParsedArguments parseWorker(std::span<const std::u16string_view> rest) {
    ParsedArguments parsed;
    WorkerTask task;
    if (rest.size() >= 2 && rest[0] == kProtocol) {
        const auto handle = decimalNumber(rest[1]);
        // Zero is refused because the task uses it for standard output, which is asked for by
        // leaving --protocol out.
        if (!handle || *handle == 0) return parsed;
        task.protocolPipe = static_cast<std::uint64_t>(*handle);
        rest = rest.subspan(2);
    }
    if (rest.size() == 2 && rest[0] == u"list") {
        const auto polls = decimalNumber(rest[1]);
        if (!polls || *polls < 1) return parsed;
        task.list = true;
        task.maxPolls = static_cast<int>(*polls);
    } else if (rest.size() >= 3 && rest[0] == u"call") {
        const auto device = decimalNumber(rest[1]);
        if (!device || *device >= kMostDevices) return parsed;
        task.device = static_cast<int>(*device);
        for (std::u16string_view name : rest.subspan(2)) {
            const std::string export_ = ascii(name);
            // Only listed exports get into a task, and one unknown name refuses the whole command
            // line.
            if (std::find(std::begin(kExportNames), std::end(kExportNames), export_) == std::end(kExportNames)) {
                return parsed;
            }
            task.calls.push_back(export_);
        }
    } else {
        return parsed;
    }
    parsed.ok = true;
    parsed.worker = std::move(task);
    return parsed;
}

}  // namespace

ParsedArguments parseRecordArguments(std::span<const std::u16string_view> arguments) {
    if (!arguments.empty() && arguments[0] == kWorker) {
        ParsedArguments parsed = parseWorker(arguments.subspan(1));
        if (!parsed.ok) parsed.error = u"a worker's arguments are wrong";
        return parsed;
    }
    ParsedArguments parsed;
    RecordArguments& out = parsed.arguments;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string_view option = arguments[i];
        if (option == u"--force") {
            out.force = true;
        } else if (option == u"--mask-serials") {
            out.maskSerials = true;
        } else if (option == u"--help") {
            // Parsing goes on, so a wrong argument after --help still ends in an error.
            parsed.help = true;
        } else if (option == u"--out" || option == u"--devices" || option == u"--timeout-ms" ||
                   option == u"--max-polls") {
            if (i + 1 == arguments.size()) {
                parsed.error = std::u16string(option) + u" needs a value";
                return parsed;
            }
            // Taken as it stands, so in "--out --force" the file is called --force. Advancing i
            // keeps the value from being read as an option.
            const std::u16string_view value = arguments[++i];
            if (option == u"--out") {
                if (value.empty()) {
                    parsed.error = u"--out needs a file name";
                    return parsed;
                }
                out.out = value;
                continue;
            }
            const auto number = decimalNumber(value);
            // --devices may be 0, which leaves just the list to record. With 11 the error reads:
            // --devices needs a number from 0 to 10, not "11".
            const std::int64_t low = option == u"--devices" ? 0 : 1;
            const std::int64_t high = option == u"--devices"     ? kMostDevices
                                      : option == u"--max-polls" ? 100000
                                                                 : 3600000;
            if (!number || *number < low || *number > high) {
                parsed.error = std::u16string(option) + u" needs a number from " + decimal(low) + u" to " +
                               decimal(high) + u", not \"" + std::u16string(value) + u"\"";
                return parsed;
            }
            if (option == u"--devices") out.devices = static_cast<int>(*number);
            if (option == u"--timeout-ms") out.timeoutMs = static_cast<std::uint32_t>(*number);
            if (option == u"--max-polls") out.maxPolls = static_cast<int>(*number);
        } else {
            parsed.error = u"unknown argument " + std::u16string(option);
            return parsed;
        }
    }
    parsed.ok = true;
    return parsed;
}

std::vector<std::u16string> workerArguments(const WorkerTask& task) {
    std::vector<std::u16string> arguments{std::u16string(kWorker)};
    // A pipe 412 and 300 polls give --worker --protocol 412 list 300; parseWorker accepts
    // --protocol only in that place.
    if (task.protocolPipe != 0)
        arguments.insert(arguments.end(), {std::u16string(kProtocol), decimal(task.protocolPipe)});
    if (task.list) {
        arguments.insert(arguments.end(), {u"list", decimal(task.maxPolls)});
        return arguments;
    }
    arguments.insert(arguments.end(), {u"call", decimal(task.device)});
    for (const std::string& name : task.calls) arguments.emplace_back(name.begin(), name.end());
    return arguments;
}

}  // namespace camsub::record
