#pragma once

// A recording as a scenario of the camera-library simulator (the format is
// in docs/camera-library-simulator.md), and the short summary the recorder
// prints. The same recording always gives the same text.

#include <string>
#include <string_view>

#include "record/recording.h"

namespace camsub::record {

std::string scenarioText(const Recording& recording);

// `file` is where the scenario went, as UTF-8.
std::string summaryText(const Recording& recording, std::string_view file, bool serialsMasked);

// What a load fault was, for the recorder's message; `timeoutMs` is the
// silence after which the worker was ended.
std::string loadFaultText(const LoadFault& fault, std::uint32_t timeoutMs);

}  // namespace camsub::record
