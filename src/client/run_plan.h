#pragma once

// A caller's request, checked and turned into what the run needs: texts as
// UTF-16, the subprogram's options or the arguments a test tool gave.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/subprogram_arguments.h"
#include "orvizil/camsub_client.h"

namespace camsub::client {

struct RunPlan {
    std::optional<std::u16string> subprogram;  // nullopt: beside the calling program
    SubprogramOptions options;
    // A test tool's arguments, passed as they are in place of the options, "-s NAME" after them.
    std::optional<std::vector<std::u16string>> givenArguments;
    std::optional<std::u16string> blockName;  // nullopt: a fresh one
    std::optional<std::u16string> workingDirectory;
    std::uint32_t timeoutMs = 0;  // 0: none
    bool callerBlock = false;
};

struct PlanOrRefusal {
    std::optional<RunPlan> plan;
    std::string refusal;  // UTF-8, why the request cannot run
};

// `request`: whole, in the library's layout (client/caller_request.h).
PlanOrRefusal planRun(const CamsubClientRequest& request);

// The subprogram's arguments for a run on the block `blockName`, "-s NAME" included.
std::vector<std::u16string> argumentsFor(const RunPlan& plan, std::u16string_view blockName);

// "Local\camsub-client-<process>-<serial>": unique while the process lives.
std::u16string freshBlockName(std::uint32_t processId, std::uint64_t serial);

}  // namespace camsub::client
