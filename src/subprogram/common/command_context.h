#pragma once

#include "block/shared_block.h"
#include "common/console_writers.h"
#include "common/run_options.h"
#include "platform/platform.h"

namespace camsub {

// What a command gets from the run driver. A command writes only its own data
// fields and status text into the block, prints its own lines, and returns its
// outcome; resultCode and successFlag are the driver's.
struct CommandContext {
    SharedBlock& block;
    const RunOptions& options;
    platform::Platform& os;
    ConsoleWriters& console;
    platform::Library* cameraLibrary;  // bound for the camera commands only
};

}  // namespace camsub
