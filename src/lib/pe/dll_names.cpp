/*
 * Compares, folds and widens names byte by byte and turns a machine number into readable text.
 * Case folding touches only A to Z and ignores the locale, so bytes of 0x80 and above must match
 * exactly. The prefix and API set tests both come down to the one equality function.
 */
#include "pe/dll_names.h"

#include <algorithm>

#include "pe/pe_image.h"

namespace camsub::pe {
namespace {

char lowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string lowerAscii(std::string_view text) {
    std::string lower(text.size(), '\0');
    std::transform(text.begin(), text.end(), lower.begin(), [](char c) { return lowerAsciiChar(c); });
    return lower;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAsciiChar(x) == lowerAsciiChar(y); });
}

bool isApiSetName(std::string_view dll) {
    return startsWithIgnoringAsciiCase(dll, "api-") || startsWithIgnoringAsciiCase(dll, "ext-");
}

std::u16string widenBytes(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    // The step through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (char byte : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(byte));
    return text;
}

std::u16string architectureName(std::uint16_t machine) {
    switch (machine) {
        case kMachineI386: return u"x86";
        case kMachineAmd64: return u"x64";
        case kMachineArm: return u"ARM";
        case kMachineArm64: return u"ARM64";
    }
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::u16string name = u"machine 0x";
    // Takes four nibbles from the top down and keeps leading zeros: 0x0200 ends in "0200".
    for (int shift = 12; shift >= 0; shift -= 4) name += digits[(machine >> shift) & 0xF];
    return name;
}

}  // namespace camsub::pe
