#pragma once

// The text handed to the relaunched main application: its old arguments with
// the old restart marker taken out and a new one appended. Pure functions over
// any input, so they can be exercised with arbitrary text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace camsub::appctl {

// The arguments copy holds at most this many units of the relaunch arguments.
inline constexpr std::size_t kArgumentsCopyUnits = 1023;

// The relaunch arguments as the bounded copy sees them: up to the first zero
// unit, at most kArgumentsCopyUnits units, and never half of a surrogate pair.
std::u16string boundedArgumentsCopy(std::u16string_view relaunchArguments);

// Takes out the first "/rb" and the unit after it (fewer when the text ends
// first); only when "/rb" does not occur at all, the first "-rb" likewise.
// Units are compared exactly: "/RB" is not a marker.
std::u16string removeRestartMarker(std::u16string_view arguments);

// "<arguments copy without its marker> /rb<restartCount + 1>", whole: never
// cut to fit a fixed buffer, so the new marker always reaches the main
// application.
std::u16string relaunchParameters(std::u16string_view relaunchArguments, std::int32_t restartCount);

}  // namespace camsub::appctl
