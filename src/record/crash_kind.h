#pragma once

// How a crash of the camera library is written in a scenario: the kind of
// `fault crash EXPORT KIND` that makes the simulator end the same way.

#include <cstdint>
#include <optional>
#include <string_view>

namespace camsub::record {

// The kind for an exception `code`; `access` is an access violation's
// read (0), write (1) or execute (8). Nothing for a write, the scenario's
// default kind, and for a code the simulator has no kind for, which it plays
// as that default.
std::optional<std::string_view> crashKindFor(std::uint32_t code, std::optional<std::uint32_t> access);

}  // namespace camsub::record
