#pragma once

// The simulator's names for what its scenario file says
// (scenario/scenario_reader.h, where camsub-record's recordings are read too).

#include "scenario/scenario_reader.h"

namespace camlib {

using camsub::scenario::Camera;
using camsub::scenario::Fault;
using camsub::scenario::kUnloadFault;
using camsub::scenario::Scenario;

}  // namespace camlib
