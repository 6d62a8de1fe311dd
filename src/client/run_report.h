#pragma once

// Everything one run produced, and its hand-over to a C caller as one
// CamsubClientResult that a single free releases.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/block_decoding.h"
#include "client/fault_line_reading.h"
#include "client/run_note_reading.h"
#include "client/unsized_layouts.h"
#include "orvizil/camsub_client.h"
#include "process/process_result.h"

namespace camsub::client {

// The block as the run found it and as it left it.
struct BlockReading {
    BlockImage before;
    BlockImage after;
    bool ownFill = false;  // before is the library's own fill (freshFill)
};

struct RunReport {
    CamsubClientEnd end = CAMSUB_CLIENT_INVALID_REQUEST;
    std::optional<std::int32_t> command;  // the run's -c; nullopt when a test tool gave the arguments
    process::ProcessResult process;
    std::string message;  // how it ended; what the block says is added when the result is made
    std::string commandLine;
    std::string blockName;
    std::optional<BlockReading> block;   // read after the run
    std::optional<RunNoteReading> hang;  // read at the time-out, before terminating
    std::optional<FaultPlace> crash;     // read from the fault line of a run that crashed
};

// How a run ended, from how its process ended.
CamsubClientEnd classifyEnd(const process::ProcessResult& process);

// "the subprogram could not open the block (exit code 1)", ... in UTF-8; a
// crash with where it happened, when that is known.
std::string describeEnd(CamsubClientEnd end, const process::ProcessResult& process, std::uint32_t timeoutMs,
                        const std::optional<FaultPlace>& crash = std::nullopt);

// What the block adds to the message of a run that did not end by itself:
// that its result was complete, or, for commands 3 and 4 cut short, that the
// block cannot say whether the main application runs. "" when nothing.
std::string describeCutShort(CamsubClientEnd end, std::optional<std::int32_t> command, const DecodedBlock& block);

// One allocation holds the result and every text it points to; nullptr when
// no memory is left. Released by releaseResult. The result in the library's
// layout, or in the one of the entry points without a size.
CamsubClientResult* packResult(const RunReport& report);
UnsizedResult* packUnsizedResult(const RunReport& report);
void releaseResult(void* result);

const char* endName(CamsubClientEnd end);
const char* statusName(CamsubClientStatus status);

}  // namespace camsub::client
