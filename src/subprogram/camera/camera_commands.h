#pragma once

#include <string>

#include "common/command_context.h"

namespace camsub::camera {

// Command 1: IsUSB30 and PType of the device into the block.
Outcome queryConnectionInfo(CommandContext& context);
// The line printed after command 1's summary line, from the block's words as they are.
std::string connectionInfoLine(const SharedBlock& block);

// Command 2: one readiness call for the device.
Outcome callCameraReady(CommandContext& context);

// Command 5: up to four cameras into the block's device slots.
Outcome makeDeviceList(CommandContext& context);

}  // namespace camsub::camera
