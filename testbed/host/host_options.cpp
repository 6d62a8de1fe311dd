/*
 * Turns the arguments of camsub-host into a HostOptions, or into a Failure whose reason wmain
 * prints above the usage text. One loop reads the options from left to right and stops at the
 * first argument that belongs to the subprogram; the rest is copied over untouched. When an option
 * is given twice, the later value replaces the earlier one. Numbers go through parseNumber with a
 * maximum for each option, which is what makes the narrowing casts after it lossless.
 */
#include "host_options.h"

#include <windows.h>

#include <cwchar>

#include "toolkit/text_encoding.h"

namespace camsub::host {

using testbed::concat;
using testbed::Failure;
using testbed::Result;
using testbed::toUtf8;

namespace {

// Base 0 lets the prefix choose: 0x10 is 16, and 010 is octal, so 8. An empty text is refused
// first because wcstoul would give 0 for it with nothing left over, just as for a real 0.
std::optional<unsigned long> parseNumber(const std::wstring& text, unsigned long maximum) {
    if (text.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text.c_str(), &end, 0);
    // Anything left after the digits makes the text invalid, so 12k is refused. wcstoul accepts a
    // minus and wraps the value round, which would turn -4294967295 into 1 with a 32-bit long. A
    // number too large for the type comes back as the type's maximum, which is above each limit
    // used here.
    if (*end != L'\0' || text[0] == L'-' || value > maximum) return std::nullopt;
    return value;
}

}  // namespace

// The defaults and limits named here are plain text, so they have to be changed together with the
// code that sets them.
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
    "                     default: camsub_client's fill, 0xA5, with a fresh value\n"
    "                     in IsUSB30 and PType for each run)\n"
    "  --exe PATH         the subprogram (default: orviZILCAMSub.exe beside camsub-host.exe)\n"
    "  --cwd DIR          the subprogram's working directory (default: camsub-host's)\n"
    "  --timeout-ms N     terminate the subprogram after N ms (default: 30000)\n"
    "  --dump-folder DIR  before terminating it, write a minidump of it into DIR\n"
    "                     (default: the folder CAMSUB_DUMP_FOLDER names, else no dump)\n"
    "  --json             print one JSON object instead of the table; the subprogram's\n"
    "                     output is then inside it and not passed through\n"
    "  --help             this text\n"
    "\n"
    "Exit code: the subprogram's own when it ended by itself (0, 1 or 2);\n"
    "  124 it did not end within the time-out and was terminated,\n"
    "  125 it crashed (an unhandled exception, or the C runtime's abort: the report\n"
    "      names the exception code, or exit code 3, and where it crashed),\n"
    "  126 the mapping could not be made or the subprogram could not be started,\n"
    "   64 camsub-host's own arguments are wrong.\n"
    "\n"
    "Example: camsub-host --fill 0xAB -- -d0 -c5\n";

// Parsing stops at the first error. --help does not end it, so --help followed by an unknown
// option still fails.
Result<HostOptions> parseHostOptions(const std::vector<std::wstring>& arguments) {
    HostOptions options;
    // The process id keeps hosts that run at the same time from sharing a mapping by default.
    options.block.name = L"Local\\camsub-host-" + std::to_wstring(::GetCurrentProcessId());
    std::size_t i = 0;
    // The argument after the option; null when the option is the last one.
    const auto value = [&]() -> const std::wstring* { return i + 1 < arguments.size() ? &arguments[++i] : nullptr; };
    for (; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        if (argument == L"--") {
            // Steps over the separator itself, so that it does not reach the subprogram.
            ++i;
            break;
        }
        // The index stays on this argument, which becomes the subprogram's first: in "--json -d0
        // -c5" the scan ends at -d0. Options after it are no longer read as the host's.
        if (argument.rfind(L"--", 0) != 0) break;
        if (argument == L"--help") {
            options.help = true;
            continue;
        }
        if (argument == L"--json") {
            options.json = true;
            continue;
        }
        // Checked before a value is taken, so an unknown option at the very end is called unknown
        // rather than short of a value. A new option with a value needs an entry here and a branch
        // below; without the branch it would be read as --timeout-ms.
        const bool takesValue = argument == L"--name" || argument == L"--size" || argument == L"--mapping" ||
                                argument == L"--fill" || argument == L"--exe" || argument == L"--cwd" ||
                                argument == L"--timeout-ms" || argument == L"--dump-folder";
        if (!takesValue) {
            return Failure{concat("unknown option ", toUtf8(argument), " (subprogram arguments go after --)")};
        }
        // The next argument is taken whatever it looks like: "--name --json" names the mapping
        // --json. This moves the index on, while argument still refers to the option.
        const std::wstring* text = value();
        if (text == nullptr) return Failure{concat(toUtf8(argument), " needs a value")};
        if (argument == L"--name") {
            options.block.name = *text;
        } else if (argument == L"--size") {
            // The limit is 2147483647 bytes, which fits the 32-bit size field; parseNumber lets 0
            // through, so that is refused separately.
            const auto size = parseNumber(*text, 0x7FFFFFFF);
            if (!size || *size == 0) return Failure{"--size needs a number of bytes above 0"};
            options.block.size = static_cast<std::uint32_t>(*size);
        } else if (argument == L"--mapping") {
            // none leaves the kind as it was and only switches the mapping off; a kind given later
            // switches it on again.
            if (*text == L"none") {
                options.createMapping = false;
            } else if (const auto kind = testbed::mappingKindFromName(*text)) {
                options.block.kind = *kind;
                options.createMapping = true;
            } else {
                return Failure{"--mapping takes pagefile, small-file, readonly-file or none"};
            }
        } else if (argument == L"--fill") {
            // 0 is a valid fill and differs from no fill at all, which leaves the field empty.
            const auto byte = parseNumber(*text, 255);
            if (!byte) return Failure{"--fill takes a byte value, 0 to 255"};
            options.block.fill = static_cast<std::uint8_t>(*byte);
        } else if (argument == L"--exe") {
            options.subprogram = *text;
        } else if (argument == L"--cwd") {
            options.workingDirectory = *text;
        } else if (argument == L"--dump-folder") {
            options.dumpFolder = *text;
        } else {
            // Only --timeout-ms is left at this point. The limit is one day, 86,400,000 ms, and 0
            // is accepted.
            const auto ms = parseNumber(*text, 24UL * 3600 * 1000);
            if (!ms) return Failure{"--timeout-ms takes a number of milliseconds"};
            options.timeout = std::chrono::milliseconds(*ms);
        }
    }
    // The index is at most the number of arguments, so the range is valid and may be empty. For
    // "--fill 0xAB -- -d0 -c5" it is 3 here, which leaves -d0 and -c5.
    options.subprogramArguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
    return options;
}

}  // namespace camsub::host
