/*
 * Sorts DLL names by their prefixes and turns bytes and machine numbers from an image into UTF-16
 * text. The prefix tests go through equalIgnoringAsciiCase, which folds only A to Z, so the locale
 * has no say in the result.
 */
#include "doctor/dll_names.h"

#include <algorithm>
#include <array>

#include "doctor/pe_image.h"

namespace camsub::doctor {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The four-iterator form also compares lengths, so a name that is only the beginning of the
    // other is not equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool isApiSetName(std::string_view dll) {
    return startsWithIgnoringCase(dll, "api-") || startsWithIgnoringCase(dll, "ext-");
}

bool isRedistributableRuntime(std::string_view dll) {
    static constexpr std::array<std::string_view, 7> prefixes{"msvcp", "vcruntime", "msvcr",          "concrt",
                                                              "vcomp", "ucrtbase",  "api-ms-win-crt-"};
    // Must come before the prefix list: "msvcrt.dll" also begins with "msvcr" and would match
    // there, while "msvcr120.dll" passes this line and is matched.
    if (startsWithIgnoringCase(dll, "msvcrt.")) return false;
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return startsWithIgnoringCase(dll, prefix); });
}

std::u16string widenBytes(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    // Through unsigned char, byte 0xE9 becomes U+00E9; a signed char would be sign-extended to
    // 0xFFE9.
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
    // Four digits from the highest down, leading zeros kept: 0x0200 gives "machine 0x0200".
    for (int shift = 12; shift >= 0; shift -= 4) name += digits[(machine >> shift) & 0xF];
    return name;
}

}  // namespace camsub::doctor
