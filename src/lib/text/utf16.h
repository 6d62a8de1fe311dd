#pragma once

namespace camsub {

// The two halves of a UTF-16 surrogate pair: a character beyond U+FFFF.
inline constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline constexpr bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace camsub
