#pragma once

// Everything one run produced, and its hand-over to a C caller as one
// CamsubClientResult that a single free releases.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/block_decoding.h"
#include "client/process_result.h"
#include "client/run_note_reading.h"
#include "orvizil/camsub_client.h"

namespace camsub::client {

struct RunReport {
    CamsubClientEnd end = CAMSUB_CLIENT_INVALID_REQUEST;
    ProcessResult process;
    std::string message;
    std::string commandLine;
    std::string blockName;
    std::optional<std::vector<std::uint8_t>> block;  // the block as read after the run
    std::optional<RunNoteReading> hang;              // read at the time-out, before terminating
};

// How a run ended, from how its process ended.
CamsubClientEnd classifyEnd(const ProcessResult& process);

// "the subprogram could not open the block (exit code 1)", ... in UTF-8.
std::string describeEnd(CamsubClientEnd end, const ProcessResult& process, std::uint32_t timeoutMs);

// One allocation holds the result and every text it points to; nullptr when
// no memory is left. Released by releaseResult.
CamsubClientResult* packResult(const RunReport& report);
void releaseResult(CamsubClientResult* result);

const char* endName(CamsubClientEnd end);
const char* statusName(CamsubClientStatus status);

}  // namespace camsub::client
