#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "block_report.h"
#include "toolkit/child_process.h"
#include "toolkit/command_line.h"
#include "host_options.h"
#include "toolkit/parent_block.h"
#include "toolkit/program_folder.h"
#include "toolkit/text_encoding.h"

using camsub::host::describeChildEnd;
using camsub::host::HostOptions;
using camsub::host::kHostUsage;
using camsub::host::RunReport;
using camsub::testbed::ChildEnd;
using camsub::testbed::ChildRequest;
using camsub::testbed::ChildResult;
using camsub::testbed::concat;
using camsub::testbed::buildCommandLine;
using camsub::testbed::kSubprogramFile;
using camsub::testbed::mappingKindName;
using camsub::testbed::ParentBlock;
using camsub::testbed::programFolder;
using camsub::testbed::runChild;
using camsub::testbed::toUtf8;

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitTimedOut = 124;
constexpr int kExitCrashed = 125;
constexpr int kExitSetUpFailed = 126;

void writeText(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// After what went to stdout so far, so the two streams read in order on one terminal.
void writeError(const std::string& text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// The child's bytes go to the handle directly, so the C runtime's text mode
// does not turn its "\r\n" into "\r\r\n".
void passThrough(std::string_view bytes) {
    std::fflush(stdout);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int exitCodeFor(const ChildResult& child) {
    switch (child.end) {
        case ChildEnd::Exited: return static_cast<int>(child.exitCode);
        case ChildEnd::Crashed: return kExitCrashed;
        case ChildEnd::TimedOut: return kExitTimedOut;
        case ChildEnd::NotStarted: return kExitSetUpFailed;
    }
    return kExitSetUpFailed;
}

std::string describeMapping(const HostOptions& options, const ParentBlock* block) {
    if (!block) return "no mapping named \"" + toUtf8(options.block.name) + "\" (none was made)";
    std::string text = "mapping \"" + toUtf8(block->name()) + "\": " + std::string(mappingKindName(block->kind())) +
                       ", " + std::to_string(block->size()) + " bytes";
    if (options.block.fill) text += ", every byte " + std::to_string(*options.block.fill);
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> arguments(argv + 1, argv + argc);
    const auto options = camsub::host::parseHostOptions(arguments);
    if (!options) {
        writeError(concat("camsub-host: ", options.reason(), "\n", kHostUsage));
        return kExitUsage;
    }
    if (options->help) {
        writeText(kHostUsage);
        return 0;
    }

    std::optional<ParentBlock> block;
    if (options->createMapping) {
        auto created = ParentBlock::create(options->block);
        if (!created) {
            writeError(concat("camsub-host: ", created.reason(), "\n"));
            return kExitSetUpFailed;
        }
        block = std::move(*created);
    }

    ChildRequest request;
    request.program = options->subprogram.empty() ? programFolder() / kSubprogramFile : options->subprogram;
    request.arguments = options->subprogramArguments;
    request.arguments.push_back(L"-s");
    request.arguments.push_back(options->block.name);
    request.workingDirectory = options->workingDirectory;
    request.timeout = options->timeout;
    if (!options->json) {
        writeText("camsub-host: " + describeMapping(*options, block ? &*block : nullptr) + "\n");
        writeText("camsub-host: " + toUtf8(buildCommandLine(request.program, request.arguments)) + "\n");
        request.onOutput = passThrough;
    }

    const ChildResult child = runChild(request);
    if (!options->json) writeError(child.errorOutput);
    if (child.end == ChildEnd::NotStarted) {
        writeError(concat("camsub-host: ", child.failure, "\n"));
        return kExitSetUpFailed;
    }
    if (child.end == ChildEnd::TimedOut) {
        writeError(concat("camsub-host: the subprogram did not end within ", std::to_string(options->timeout.count()),
                          " ms and was terminated\n"));
    } else if (child.end == ChildEnd::Crashed) {
        writeError(concat("camsub-host: the subprogram ", describeChildEnd(child), "\n"));
    }

    const RunReport report{block ? &*block : nullptr, child};
    writeText(options->json ? formatJson(report) : formatTable(report));
    return exitCodeFor(child);
}
