#pragma once

#include <string>
#include <string_view>

namespace camsub {

// A JSON string literal, quotes included: quotes, backslashes, control
// characters and surrogates without their partner escaped, every other unit
// as it is.
std::u16string jsonString(std::u16string_view text);

}  // namespace camsub
