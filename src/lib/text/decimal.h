#pragma once

#include <concepts>
#include <string>

namespace camsub {

// An integer in decimal, as UTF-16 text.
template <std::integral Integer>
std::u16string decimal(Integer value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace camsub
