#pragma once

#include <string>
#include <string_view>

namespace camsub {

// A JSON string literal: quotes, backslashes, control characters and
// surrogates without their partner escaped.
std::u16string jsonString(std::u16string_view text);

}  // namespace camsub
