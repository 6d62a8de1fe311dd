#include "camera/camera_commands.h"

namespace camsub::camera {

// Not built yet: every camera command ends with the failure outcome.
Outcome queryConnectionInfo(CommandContext&) { return kOutcomeFailure; }
std::string connectionInfoLine(const SharedBlock&) { return {}; }
Outcome callCameraReady(CommandContext&) { return kOutcomeFailure; }
Outcome makeDeviceList(CommandContext&) { return kOutcomeFailure; }

}  // namespace camsub::camera
