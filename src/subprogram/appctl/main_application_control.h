#pragma once

#include "common/command_context.h"

namespace camsub::appctl {

// Command 3: ask the main application to quit and terminate its process.
Outcome closeMainApplication(CommandContext& context);

// Command 4: close it, wait for its window to go, start it again.
Outcome restartMainApplication(CommandContext& context);

}  // namespace camsub::appctl
