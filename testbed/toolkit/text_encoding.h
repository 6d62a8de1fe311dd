#pragma once

// Turning the block's texts into something a terminal or a JSON reader can take.

#include <cstddef>
#include <string>
#include <string_view>

namespace camsub::testbed {

// Joins texts in one buffer. Chains of std::string operator+ that start with a
// literal draw a false -Wrestrict from GCC 12 at -O3.
template <typename... Parts>
std::string concat(const Parts&... parts) {
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}

// UTF-16 to UTF-8 (src/lib/text): an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view text);
std::string toUtf8(std::u16string_view text);
std::wstring fromUtf8(std::string_view text);

// 8-bit text for a terminal: valid UTF-8 stays as it is, control characters
// and bytes that are not UTF-8 become \xNN, backslash and quote are escaped.
std::string escapeForTerminal(std::string_view bytes);

// Any bytes as the content of a JSON string: valid UTF-8 sequences stay, every
// other byte is read as Latin-1 (\u00NN), so nothing is lost or refused.
std::string escapeForJson(std::string_view bytes);

}  // namespace camsub::testbed
