#pragma once

// What the integrator is shown of the doctor's report when a bundle is
// replayed: its verdicts at the customer's.

#include <cstddef>
#include <string>
#include <string_view>

namespace camsub::support {

// The findings of the doctor's text report: each line that begins with its
// weight ("stop", "warning", "note") and the lines that carry it on.
std::string doctorFindings(std::string_view report);

// Bundle text as the integrator's console is shown it: line by line, at most
// kShownLines lines of at most kShownLineBytes bytes (what is left out is
// counted), every control character, C1 control and byte that is no part of
// valid UTF-8 written as \xNN. Nothing in a bundle can then move the cursor,
// clear or retitle the window, overwrite a line, or flood the console.
inline constexpr std::size_t kShownLineBytes = 512;
inline constexpr std::size_t kShownLines = 200;
std::string shownText(std::string_view text);

}  // namespace camsub::support
