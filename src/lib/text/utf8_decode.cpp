/*
 * Decodes UTF-8 strictly: decodeUtf8At checks one sequence, and the other two functions step
 * through a text by the length it returns, giving up at length 0.
 */
#include "text/utf8_decode.h"

namespace camsub {

Utf8CodePoint decodeUtf8At(std::string_view bytes, std::size_t at) {
    if (at >= bytes.size()) return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t minimum = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, value = lead & 0x07;
    } else {
        return {};
    }
    // Must precede the loop, which reads the following bytes without a bounds check.
    if (at + length > bytes.size()) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // The bytes C0 80 give 0, below the minimum of 0x80 for two bytes, so the overlong form is
    // refused; ED A0 80 gives the surrogate 0xD800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length};
}

std::optional<std::u16string> decodeUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8CodePoint decoded = decodeUtf8At(text, i);
        if (decoded.length == 0) return std::nullopt;
        if (decoded.value < 0x10000) {
            out += static_cast<char16_t>(decoded.value);
        } else {
            // For U+1F600 the offset is 0xF600: its upper ten bits give 0xD83D, its lower ten
            // 0xDE00.
            const char32_t offset = decoded.value - 0x10000;
            out += static_cast<char16_t>(0xD800 + (offset >> 10));
            out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        }
        i += decoded.length;
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = decodeUtf8At(text, i).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace camsub
