/*
 * Runs the subprogram once in the role of its parent and reports how it went. The options decide
 * who makes the named block: camsub_client, this program through ParentBlock, or nobody. The
 * request then borrows pointers to local strings, the dump context and the callbacks, so those
 * locals must stay alive until camsub_client_run returns. Afterwards the result and the block's
 * contents go into a RunReport, printed as a table or as JSON, and the way the child ended picks
 * the exit code.
 */
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "block_report.h"
#include "hang_report.h"
#include "host_options.h"
#include "orvizil/camsub_client.h"
#include "toolkit/command_line.h"
#include "toolkit/parent_block.h"
#include "toolkit/program_folder.h"
#include "toolkit/text_encoding.h"

using camsub::host::describeChildEnd;
using camsub::host::HostOptions;
using camsub::host::kHostUsage;
using camsub::host::MappingFacts;
using camsub::host::RunReport;
using camsub::testbed::buildCommandLine;
using camsub::testbed::concat;
using camsub::testbed::kSubprogramFile;
using camsub::testbed::MappingKind;
using camsub::testbed::mappingKindName;
using camsub::testbed::ParentBlock;
using camsub::testbed::programFolder;
using camsub::testbed::toUtf8;

namespace {

// The host's own exit codes, for outcomes where the child's code is not passed on.
constexpr int kExitUsage = 64;
constexpr int kExitTimedOut = 124;
constexpr int kExitCrashed = 125;
constexpr int kExitSetUpFailed = 126;

// Lets unique_ptr hand the result back to the library that allocated it; unique_ptr does not call
// it for null.
struct FreeResult {
    void operator()(CamsubClientResult* result) const { camsub_client_free_result(result); }
};

void writeText(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// After what went to stdout so far, so the two streams read in order on one terminal.
void writeError(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// The child's bytes go to the handle directly, so the C runtime's text mode
// does not turn its "\r\n" into "\r\r\n".
void passThrough(void*, const char* bytes, size_t length) {
    // WriteFile bypasses the stdio buffer, so without this flush the heading lines still waiting
    // there would come out after the child's output.
    std::fflush(stdout);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes, static_cast<DWORD>(length), &written, nullptr);
}

// A child that ended by itself keeps its number, so exit code 2 is returned as 2, while a crash
// with 0xC0000005 becomes 125. Ends not listed, such as a child that never started, give 126.
int exitCodeFor(const CamsubClientResult& run) {
    switch (run.end) {
        case CAMSUB_CLIENT_COMPLETED:
        case CAMSUB_CLIENT_BLOCK_NOT_OPENED:
        case CAMSUB_CLIENT_BLOCK_NOT_MAPPED:
        case CAMSUB_CLIENT_OTHER_EXIT_CODE: return static_cast<int>(run.exitCode);
        case CAMSUB_CLIENT_CRASHED: return kExitCrashed;
        case CAMSUB_CLIENT_TIMED_OUT: return kExitTimedOut;
        default: return kExitSetUpFailed;
    }
}

// The library makes the block a parent should make; the other kinds, sizes
// and fills are made here and handed to it as the caller's.
bool libraryMakesTheBlock(const HostOptions& options) {
    // The fill is tested for presence, not value: a requested fill of 0 still makes this false,
    // and the block is then made here.
    return options.createMapping && options.block.kind == MappingKind::Pagefile &&
           options.block.size == CAMSUB_BLOCK_SIZE && !options.block.fill;
}

// A null block together with createMapping means that camsub_client makes the mapping, so its
// fixed kind and size are printed.
std::string describeMapping(const HostOptions& options, const ParentBlock* block) {
    if (!options.createMapping) return "no mapping named \"" + toUtf8(options.block.name) + "\" (none was made)";
    if (!block) {
        return "mapping \"" + toUtf8(options.block.name) + "\": pagefile, " + std::to_string(CAMSUB_BLOCK_SIZE) +
               " bytes, made and filled by camsub_client";
    }
    std::string text = "mapping \"" + toUtf8(block->name()) + "\": " + std::string(mappingKindName(block->kind())) +
                       ", " + std::to_string(block->size()) + " bytes";
    // The byte is promoted to int, so 255 prints as "255" and not as a character.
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

    // If this is false and createMapping is too, block stays empty and the child is run with a
    // name for which no mapping was made.
    const bool ownBlock = libraryMakesTheBlock(*options);
    std::optional<ParentBlock> block;
    if (options->createMapping && !ownBlock) {
        auto created = ParentBlock::create(options->block);
        if (!created) {
            writeError(concat("camsub-host: ", created.reason(), "\n"));
            return kExitSetUpFailed;
        }
        block = std::move(*created);
    }

    const std::string subprogram = toUtf8(options->subprogram.wstring());
    const std::string blockName = toUtf8(options->block.name);
    const std::string workingDirectory = toUtf8(options->workingDirectory.wstring());
    std::vector<std::string> texts;
    for (const std::wstring& argument : options->subprogramArguments) texts.push_back(toUtf8(argument));
    std::vector<const char*> pointers;
    // Pointers are taken only once texts is complete: a later push_back could reallocate it and
    // leave earlier c_str() pointers dangling.
    for (const std::string& text : texts) pointers.push_back(text.c_str());
    // data() of an empty vector may be null; this gives the request a non-null array to go with a
    // count of 0.
    static const char* const kNoArguments[] = {nullptr};

    CamsubClientRequest request;
    request.cbSize = sizeof request;
    camsub_client_init_request(&request);
    request.subprogramPath = subprogram.empty() ? nullptr : subprogram.c_str();
    request.arguments = pointers.empty() ? kNoArguments : pointers.data();
    request.argumentCount = pointers.size();
    request.blockName = blockName.c_str();
    // The caller's flag is also set when no mapping was made at all, so the library does not step
    // in and make one.
    request.flags = ownBlock ? 0 : CAMSUB_CLIENT_CALLER_BLOCK;
    request.workingDirectory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
    request.timeoutMs = static_cast<std::uint32_t>(options->timeout.count());
    // Lives outside the if because describeHang reads its result after a time-out even when no
    // folder was set and no callback ran.
    camsub::host::HangDump hangDump{camsub::host::hangDumpFolder(options->dumpFolder), {}};
    if (!hangDump.folder.empty()) {
        request.onTimeout = camsub::host::dumpHungRun;
        request.onTimeoutContext = &hangDump;
    }
    // With JSON, nothing but the report may reach stdout, so the headings and the live output are
    // both left out.
    if (!options->json) {
        std::vector<std::wstring> commandArguments = options->subprogramArguments;
        // Added only to the printed copy; the request carries the block name in its own field.
        commandArguments.insert(commandArguments.end(), {L"-s", options->block.name});
        const auto program = options->subprogram.empty() ? programFolder() / kSubprogramFile : options->subprogram;
        writeText("camsub-host: " + describeMapping(*options, block ? &*block : nullptr) + "\n");
        writeText("camsub-host: " + toUtf8(buildCommandLine(program, commandArguments)) + "\n");
        request.onOutput = passThrough;
    }

    const std::unique_ptr<CamsubClientResult, FreeResult> run(camsub_client_run(&request));
    if (!run) {
        writeError("camsub-host: out of memory\n");
        return kExitSetUpFailed;
    }
    if (!options->json) writeError(std::string_view(run->errorOutput, run->errorOutputLength));
    switch (run->end) {
        case CAMSUB_CLIENT_NOT_STARTED:
        case CAMSUB_CLIENT_WAIT_FAILED:
        case CAMSUB_CLIENT_BLOCK_NOT_CREATED:
        case CAMSUB_CLIENT_INVALID_REQUEST: writeError(concat("camsub-host: ", run->message, "\n")); break;
        case CAMSUB_CLIENT_TIMED_OUT:
            writeError(concat("camsub-host: ", run->message, "\n"));
            writeError(camsub::host::describeHang(*run, hangDump.result));
            break;
        case CAMSUB_CLIENT_CRASHED: writeError(concat("camsub-host: ", run->message, "\n")); break;
        default: break;
    }

    // The report refers to *run without copying it, so run must outlive it.
    RunReport report{*run, std::nullopt, std::nullopt};
    if (block) {
        report.mapping =
            MappingFacts{toUtf8(block->name()), std::string(mappingKindName(block->kind())), block->size()};
        report.block = block->block();
    } else if (ownBlock && run->end != CAMSUB_CLIENT_BLOCK_NOT_CREATED && run->end != CAMSUB_CLIENT_INVALID_REQUEST) {
        report.mapping = MappingFacts{run->blockName, "pagefile", CAMSUB_BLOCK_SIZE};
        // Without bytes the mapping is still reported, but the block stays nullopt.
        if (run->blockBytes != nullptr) {
            camsub::SharedBlock read;
            // Copied into a real SharedBlock, so the raw bytes need no particular alignment.
            std::memcpy(&read, run->blockBytes, sizeof read);
            report.block = read;
        }
    }
    writeText(options->json ? formatJson(report) : formatTable(report));
    return exitCodeFor(*run);
}
