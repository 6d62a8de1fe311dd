#pragma once

// A bundle laid out on the integrator's machine: the subprogram with the
// simulator and the customer's recording, so that commands 1, 2 and 5 give
// the customer's blocks; the bundle's files beside them.

#include <string>

#include "support/support_arguments.h"

namespace camsub::support::win32 {

struct ReplayOutcome {
    std::string error;   // why the bundle was refused or not laid out; empty when it was
    std::string report;  // what the integrator is told: the folder, the doctor's verdicts, the faults
};

ReplayOutcome replayBundle(const ReplayArguments& arguments);

}  // namespace camsub::support::win32
