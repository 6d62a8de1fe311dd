/*
 * Writes bytes as hexadecimal pairs without separators and reads such text back, stopping at the
 * first pair that is malformed.
 */
#include "scenario/hex_bytes.h"

#include <charconv>

namespace camsub::scenario {

std::string hexBytes(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

HexReading readHexBytes(std::string_view text) {
    HexReading reading;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        const char* const pairEnd = text.data() + std::min(i + 2, text.size());
        unsigned char byte = 0;
        const auto [end, error] = std::from_chars(text.data() + i, pairEnd, byte, 16);
        // A single digit is enough for from_chars to succeed, so the end is checked too: "4G" and
        // a lone "4" at the end of the text are both refused.
        if (error != std::errc{} || end != text.data() + i + 2) {
            reading.wrongAt = i;
            return reading;
        }
        reading.bytes.push_back(byte);
        i += 2;
    }
    return reading;
}

}  // namespace camsub::scenario
