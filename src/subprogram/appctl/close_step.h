#pragma once

#include "block/shared_block.h"
#include "platform/platform.h"

namespace camsub::appctl {

// Asks the main application to quit, terminates its process at once, gives it
// up to a second to end and pauses a second. Success once its process was
// opened, whatever the termination did; failure when no marked window exists
// or its process cannot be had. Writes "orviZIL ixo終了" only on success.
Outcome closeStep(SharedBlock& block, platform::Platform& os);

}  // namespace camsub::appctl
