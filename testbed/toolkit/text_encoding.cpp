/*
 * Converts between UTF-16 and UTF-8 and escapes raw bytes for output. Both escape functions share
 * one loop, escapeWith, which keeps valid UTF-8 sequences whole and hands each remaining byte to
 * the caller's own escape rule.
 */
#include "toolkit/text_encoding.h"

#include <windows.h>

#include <cstdio>

#include "text/utf8.h"
#include "winapi/wide_text.h"

namespace camsub::testbed {
namespace {

// Length of the valid UTF-8 sequence starting at `at`, or 0 when there is none.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at) {
    // The caller must pass an `at` inside `bytes`. For C3 A9 the lead gives length 2 and value 3,
    // and the second byte makes it 0xE9, which is above the minimum of 0x80.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t minimum = 0;
    char32_t value = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past the Unicode range and
    // encoded surrogates (ED A0 80 decodes to 0xD800).
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

std::string hexEscape(const char* format, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

template <typename EscapeByte>
std::string escapeWith(std::string_view bytes, EscapeByte escapeByte) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Control characters are valid one-byte UTF-8, so they are forced to length 0 to reach
        // escapeByte.
        const std::size_t length = c < 0x20 || c == 0x7F ? 0 : utf8SequenceLength(bytes, i);
        // Only one byte is consumed, so decoding resumes at the next: in E3 41 the first byte is
        // escaped and the A survives.
        if (length == 0) {
            out += escapeByte(c);
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace

std::string toUtf8(std::wstring_view text) { return encodeUtf8(winapi::fromWide(text)); }

std::string toUtf8(std::u16string_view text) { return encodeUtf8(text); }

std::wstring fromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // The first call only counts the units, the second fills the string. As the length is passed
    // explicitly, no terminator is counted. Empty text returned earlier because the API rejects a
    // length of 0.
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), units);
    return out;
}

std::string escapeForTerminal(std::string_view bytes) {
    return escapeWith(bytes, [](unsigned char c) { return hexEscape("\\x%02X", c); });
}

std::string escapeForJson(std::string_view bytes) {
    return escapeWith(bytes, [](unsigned char c) -> std::string {
        switch (c) {
            case '\n': return "\\n";
            case '\r': return "\\r";
            case '\t': return "\\t";
            default: break;
        }
        if (c < 0x80) return hexEscape("\\u%04X", c);
        // Latin-1 reading of a byte that is not part of valid UTF-8.
        const char latin1[] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        // Byte 0xE9 becomes C3 A9, which is é written as UTF-8 and not as an escape.
        return std::string(latin1, 2);
    });
}

}  // namespace camsub::testbed
