#pragma once

// What the integrator is shown of the doctor's report when a bundle is
// replayed: its verdicts at the customer's.

#include <string>
#include <string_view>

namespace camsub::support {

// The findings of the doctor's text report: each line that begins with its
// weight ("stop", "warning", "note") and the lines that carry it on.
std::string doctorFindings(std::string_view report);

}  // namespace camsub::support
