/*
 * Turns camsub-host's arguments into a HostOptions and holds its usage text. parseHostOptions
 * walks the list with one index: an option that takes a value moves the index onto that value, and
 * whatever remains when the walk stops belongs to the subprogram. Numeric values go through
 * parseNumber, which applies the limit the caller passes. The first wrong argument ends parsing
 * with a message in error and no options.
 */
#include "host_options.h"

#include <windows.h>

#include <cwchar>

#include "text_encoding.h"

namespace camsub::parent {
namespace {

// Accepts the whole text or nothing: "12x" leaves end at the x, and "abc" leaves it at the start,
// so both are refused.
std::optional<unsigned long> parseNumber(const std::wstring& text, unsigned long maximum) {
    if (text.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    // Base 0 picks the base from the prefix: "0xAB" gives 171, and "010" is read as octal and
    // gives 8.
    const unsigned long value = std::wcstoul(text.c_str(), &end, 0);
    // The minus sign is refused by hand because wcstoul accepts it and wraps the value round. A
    // number too large for the type comes back as ULONG_MAX, which lies above the limits passed in
    // this file, so it is refused without a look at errno.
    if (*end != L'\0' || text[0] == L'-' || value > maximum) return std::nullopt;
    return value;
}

}  // namespace

const char* const kHostUsage =
    "usage: camsub-host [options] [--] [subprogram arguments...]\n"
    "\n"
    "Does what the main application does around one run of orviZILCAMSub.exe:\n"
    "creates a named mapping, starts the subprogram with the given arguments and\n"
    "\"-s NAME\" added at the end, passes its console output through byte for byte,\n"
    "waits, then prints how it ended and the block it left, field by field.\n"
    "Options are read up to \"--\" or the first argument not starting with \"--\".\n"
    "\n"
    "  --name NAME        mapping name (default: Local\\camsub-host-<process id>)\n"
    "  --size BYTES       mapping size (default: 3196)\n"
    "  --mapping KIND     pagefile       pagefile-backed, read-write (default)\n"
    "                     small-file     file-backed, 1024 bytes: the view fails (exit code 2)\n"
    "                     readonly-file  file-backed, read-only: the view fails (exit code 2)\n"
    "                     none           no mapping at all: the open fails (exit code 1)\n"
    "  --fill BYTE        set every byte of the mapping first (0-255, 0x.. for hex;\n"
    "                     default: a fresh mapping's zeros)\n"
    "  --exe PATH         the subprogram (default: orviZILCAMSub.exe beside camsub-host.exe)\n"
    "  --cwd DIR          the subprogram's working directory (default: camsub-host's)\n"
    "  --timeout-ms N     terminate the subprogram after N ms (default: 30000)\n"
    "  --json             print one JSON object instead of the table; the subprogram's\n"
    "                     output is then inside it and not passed through\n"
    "  --help             this text\n"
    "\n"
    "Exit code: the subprogram's own when it ended by itself (0, 1 or 2);\n"
    "  124 it did not end within the time-out and was terminated,\n"
    "  125 it crashed (unhandled exception; the report names the exception code),\n"
    "  126 the mapping could not be made or the subprogram could not be started,\n"
    "   64 camsub-host's own arguments are wrong.\n"
    "\n"
    "Example: camsub-host --fill 0xAB -- -d0 -c5\n";

std::optional<HostOptions> parseHostOptions(const std::vector<std::wstring>& arguments, std::string& error) {
    HostOptions options;
    // The process id keeps the default names of hosts running at the same time apart. --name
    // replaces it.
    options.block.name = L"Local\\camsub-host-" + std::to_wstring(::GetCurrentProcessId());
    std::size_t i = 0;
    // Returns the argument after the option, or null with error set when there is none. It moves
    // the shared index, so the loop's own increment then steps past the value. The value is taken
    // as it stands: in "--name --json" the name is "--json". The pointer refers into arguments,
    // and the callers copy from it.
    const auto value = [&](const std::wstring& option) -> const std::wstring* {
        if (i + 1 >= arguments.size()) {
            error = toUtf8(option) + " needs a value";
            return nullptr;
        }
        return &arguments[++i];
    };
    for (; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        if (argument == L"--") {
            // The break skips the loop's increment, so the separator is stepped over here and is
            // not passed on.
            ++i;
            break;
        }
        // Here the index stays put, as this argument is already the subprogram's first. "-d0" ends
        // the options this way without a separator.
        if (argument.rfind(L"--", 0) != 0) break;
        if (argument == L"--help") {
            // Parsing goes on after --help, so a wrong option later in the list still gives an
            // error.
            options.help = true;
        } else if (argument == L"--json") {
            options.json = true;
        } else if (argument == L"--name") {
            const std::wstring* name = value(argument);
            if (!name) return std::nullopt;
            options.block.name = *name;
        } else if (argument == L"--size") {
            const std::wstring* text = value(argument);
            if (!text) return std::nullopt;
            // The limit is the largest signed 32-bit value, so the cast to uint32_t below loses
            // nothing.
            const auto size = parseNumber(*text, 0x7FFFFFFF);
            if (!size || *size == 0) {
                error = "--size needs a number of bytes above 0";
                return std::nullopt;
            }
            options.block.size = static_cast<std::uint32_t>(*size);
        } else if (argument == L"--mapping") {
            const std::wstring* kind = value(argument);
            if (!kind) return std::nullopt;
            // The last --mapping wins. "none" only clears createMapping, and a kind given after it
            // sets the flag again.
            if (*kind == L"none") {
                options.createMapping = false;
            } else if (const auto parsed = mappingKindFromName(*kind)) {
                options.block.kind = *parsed;
                options.createMapping = true;
            } else {
                error = "--mapping takes pagefile, small-file, readonly-file or none";
                return std::nullopt;
            }
        } else if (argument == L"--fill") {
            const std::wstring* text = value(argument);
            if (!text) return std::nullopt;
            const auto byte = parseNumber(*text, 255);
            // Tests for a missing value, not for zero, so "--fill 0" is accepted.
            if (!byte) {
                error = "--fill takes a byte value, 0 to 255";
                return std::nullopt;
            }
            options.block.fill = static_cast<std::uint8_t>(*byte);
        } else if (argument == L"--exe") {
            const std::wstring* path = value(argument);
            if (!path) return std::nullopt;
            options.subprogram = *path;
        } else if (argument == L"--cwd") {
            const std::wstring* path = value(argument);
            if (!path) return std::nullopt;
            options.workingDirectory = *path;
        } else if (argument == L"--timeout-ms") {
            const std::wstring* text = value(argument);
            if (!text) return std::nullopt;
            // The limit is one day, 86,400,000 ms. Zero is accepted.
            const auto ms = parseNumber(*text, 24UL * 3600 * 1000);
            if (!ms) {
                error = "--timeout-ms takes a number of milliseconds";
                return std::nullopt;
            }
            options.timeout = std::chrono::milliseconds(*ms);
        } else {
            error = "unknown option " + toUtf8(argument) + " (subprogram arguments go after --)";
            return std::nullopt;
        }
    }
    // For --fill 0xAB -- -d0 -c5 the index is 3 here, leaving -d0 and -c5. If the options used up
    // the list, the range is empty.
    options.subprogramArguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
    return options;
}

}  // namespace camsub::parent
