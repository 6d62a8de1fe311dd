#pragma once

#include <cstdint>
#include <string>

#include "common/command_context.h"

namespace camsub {

struct Command {
    std::int32_t number;
    bool needsCameraLibrary;
    Outcome (*run)(CommandContext& context);
    // Printed right after the summary line of a successful run, from the block
    // as it is then; null for commands without one.
    std::string (*trailingLine)(const SharedBlock& block);
};

// Null for a number that is not a command.
const Command* findCommand(std::int32_t number);

}  // namespace camsub
