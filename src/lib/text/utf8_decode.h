#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace camsub {

// UTF-8 to UTF-16; nullopt when the bytes are not valid UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, a cut sequence), so that
// text from a caller is never guessed at.
std::optional<std::u16string> decodeUtf8(std::string_view text);

// True when the bytes are valid UTF-8.
bool isValidUtf8(std::string_view text);

// The code point of the UTF-8 sequence that begins at `at`, and its length in
// bytes; length 0 where no valid sequence begins there.
struct Utf8CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};
Utf8CodePoint decodeUtf8At(std::string_view text, std::size_t at);

}  // namespace camsub
