/*
 * Carries one request from plan to report: planRun accepts or refuses it, makeBlock provides the
 * named block, the subprogram runs with arguments that name it, and its end is classified and put
 * into words. A refusal, or a block that cannot be made, returns early without starting a process.
 * The block has to exist before the process starts and stay held until it has been read back. What
 * a hanging run was doing is read in a callback, while its process still exists.
 */
#include "client/win32/client_run.h"

#include <windows.h>

#include <atomic>
#include <new>
#include <optional>

#include "client/block_decoding.h"
#include "client/run_plan.h"
#include "client/run_report.h"
#include "client/win32/client_block.h"
#include "client/win32/process_image.h"
#include "orvizil/camsub_block.h"
#include "process/command_line.h"
#include "process/win32/process_runner.h"
#include "process/win32/system_error.h"
#include "text/utf8.h"
#include "winapi/paths.h"
#include "winapi/wide_text.h"

namespace camsub::client {
namespace {

std::atomic<std::uint64_t> blockSerial{0};
// A fresh name taken meanwhile by another program is passed over, this often.
constexpr int kFreshNameAttempts = 16;

RunReport refuse(CamsubClientEnd end, std::string message, DWORD error = 0) {
    RunReport report;
    report.end = end;
    report.message = std::move(message);
    report.process.systemError = error;
    return report;
}

// The block of the run: the library's own, or none when the caller made it.
struct RunBlock {
    std::optional<ClientBlock> own;
    std::wstring name;
    std::optional<BlockImage> callersBefore;  // the caller's block as the run found it
};

std::optional<RunBlock> makeBlock(const RunPlan& plan, std::string& failure, DWORD& error) {
    RunBlock block;
    if (plan.callerBlock) {
        block.name = winapi::toWide(*plan.blockName);
        // May stay empty when the block cannot be opened; the run goes on, but its report then
        // carries no block.
        block.callersBefore = readNamedBlock(block.name);
        return block;
    }
    // A name the plan gives gets one attempt, since a second would ask for the same name; a
    // generated one changes with the serial each time round.
    for (int attempt = 0; attempt < (plan.blockName ? 1 : kFreshNameAttempts); ++attempt) {
        block.name =
            winapi::toWide(plan.blockName ? *plan.blockName : freshBlockName(::GetCurrentProcessId(), blockSerial++));
        block.own = ClientBlock::create(block.name, error);
        if (block.own) return block;
        // Any other error has nothing to do with the name, so a new name would not help.
        if (error != ERROR_ALREADY_EXISTS) break;
    }
    failure = "the block \"" + winapi::toUtf8(block.name) + "\" could not be created: " +
              (error == ERROR_ALREADY_EXISTS ? std::string("a mapping of that name exists already")
                                             : process::systemErrorText(error));
    return std::nullopt;
}

}  // namespace

RunReport refusedRequest(const std::string& refusal) {
    return refuse(CAMSUB_CLIENT_INVALID_REQUEST, "invalid request: " + refusal);
}

RunReport runClient(const CamsubClientRequest& request) {
    PlanOrRefusal planned = planRun(request);
    if (!planned.plan) return refusedRequest(planned.refusal);
    const RunPlan& plan = *planned.plan;

    std::string failure;
    DWORD error = 0;
    // Owns the mapping until this function returns, so the block outlives the subprogram and can
    // still be read after it has ended.
    const std::optional<RunBlock> block = makeBlock(plan, failure, error);
    if (!block) return refuse(CAMSUB_CLIENT_BLOCK_NOT_CREATED, failure, error);

    process::ProcessRequest process;
    process.program = plan.subprogram ? winapi::toWide(*plan.subprogram)
                                      : winapi::join(winapi::ownFolder(), CAMSUB_SUBPROGRAM_FILE(L));
    process.commandLine = winapi::toWide(process::buildCommandLine(winapi::fromWide(process.program),
                                                                   argumentsFor(plan, winapi::fromWide(block->name))));
    if (plan.workingDirectory) process.workingDirectory = winapi::toWide(*plan.workingDirectory);
    process.timeoutMs = plan.timeoutMs;
    if (request.onOutput != nullptr) {
        // Capturing by reference, here and in the time-out callback, relies on runProcess
        // returning only when the run is over: request and report both outlive it.
        process.onOutput = [&request](std::string_view bytes) {
            request.onOutput(request.onOutputContext, bytes.data(), bytes.size());
        };
    }

    RunReport report;
    if (!plan.givenArguments) report.command = plan.options.command;
    // Where the run is, read first: the caller's look (a dump) may take seconds.
    process.beforeTerminating = [&request, &report](void* handle, std::uint32_t processId) {
        // Not known is all that no memory left makes of it: the run must go on to terminate the process.
        try {
            report.hang = readRunNoteOf(handle);
        } catch (const std::bad_alloc&) {
        }
        if (request.onTimeout != nullptr) request.onTimeout(request.onTimeoutContext, handle, processId);
    };

    report.process = process::runProcess(process);
    report.end = classifyEnd(report.process);
    // Must come before describeEnd, which puts the place of the crash into the message.
    if (report.end == CAMSUB_CLIENT_CRASHED) report.crash = readFaultLine(report.process.errorOutput);
    report.message = describeEnd(report.end, report.process, plan.timeoutMs, report.crash);
    report.commandLine =
        report.process.end == process::ProcessEnd::NotStarted ? std::string() : winapi::toUtf8(process.commandLine);
    report.blockName = winapi::toUtf8(block->name);
    // A block the subprogram never reached holds nothing of this run.
    if (report.end != CAMSUB_CLIENT_NOT_STARTED && report.end != CAMSUB_CLIENT_BLOCK_NOT_OPENED &&
        report.end != CAMSUB_CLIENT_BLOCK_NOT_MAPPED) {
        if (block->own) {
            // The kept fill serves as the before image: a byte that differs from it in the after
            // image was written since the block was made.
            report.block = BlockReading{block->own->fill(), block->own->bytes(), true};
        } else if (const std::optional<BlockImage> after = readNamedBlock(block->name); after && block->callersBefore) {
            report.block = BlockReading{*block->callersBefore, *after, false};
        }
    }
    return report;
}

}  // namespace camsub::client
