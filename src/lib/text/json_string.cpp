/*
 * Builds the literal in one pass over the UTF-16 units, choosing for each a short escape, the
 * four-digit form or the unit itself.
 */
#include "text/json_string.h"

#include "text/utf16.h"

namespace camsub {
namespace {

void appendEscape(std::u16string& out, char16_t unit) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    out += u"\\u";
    // Highest digit first: 0x1F goes through the shifts 12, 8, 4 and 0 and gives 001f.
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}

}  // namespace

std::u16string jsonString(std::u16string_view text) {
    std::u16string out = u"\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'"' || unit == u'\\') {
            out += u'\\';
            out += unit;
        } else if (unit == u'\n') {
            out += u"\\n";
        } else if (unit == u'\r') {
            out += u"\\r";
        } else if (unit == u'\t') {
            out += u"\\t";
        } else if (unit < 0x20 || unit == 0x7F) {
            appendEscape(out, unit);
        } else if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            out += unit;
            // Steps past the second half as well, which the next turn would otherwise take for an
            // unpaired surrogate and escape.
            out += text[++i];
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendEscape(out, unit);
        } else {
            out += unit;
        }
    }
    return out + u"\"";
}

}  // namespace camsub
