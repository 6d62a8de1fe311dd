#include "appctl/main_application_control.h"

namespace camsub::appctl {

// Not built yet: both commands end with the failure outcome.
Outcome closeMainApplication(CommandContext&) { return kOutcomeFailure; }
Outcome restartMainApplication(CommandContext&) { return kOutcomeFailure; }

}  // namespace camsub::appctl
