/*
 * Checks how private names are taken out of text and out of raw bytes. A fixture holds a profile
 * folder, a user, a computer and a domain name, in that order, and an empty one is ignored.
 * scrubText swaps a name for a variable such as %USERNAME%, so the length can change, while
 * scrubBinary writes # over the bytes and keeps every offset. containsPrivateName is held against
 * both and must find nothing after a scrub.
 */
#include "support/privacy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"

namespace camsub::support {
namespace {

// The folder ends in a backslash, yet the cases expect a match without it: the separator stays in
// the text, and a path ending in jsmith counts too.
const PrivateNames kOffice{u"C:\\Users\\jsmith\\", u"jsmith", u"WS-17", u"CORP"};
// A workgroup machine: the domain is the computer's name, and the user's name
// is the start of a word that must stay.
const PrivateNames kWorkgroup{u"C:\\Users\\ad", u"ad", u"ADMIN-PC", u"ADMIN-PC"};
const PrivateNames kUmlaut{u"D:/Profiles/J\u00F6rg", u"J\u00F6rg", u"", u""};

// The span only points into the string, so the string has to outlive it.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes the low byte first: u"corp" becomes 63 00 6F 00 72 00 70 00, with no terminator.
std::vector<std::uint8_t> utf16le(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

std::vector<std::uint8_t> utf8(std::string_view text) { return {text.begin(), text.end()}; }

TEST(PrivacyTest, TextsHaveTheNamesReplaced) {
    struct Case {
        const PrivateNames* names;
        std::string text;
        std::string scrubbed;
    };
    const std::vector<Case> cases{
        {&kOffice, "log C:\\Users\\jsmith\\AppData\\x.log", "log %USERPROFILE%\\AppData\\x.log"},
        {&kOffice, "c:\\users\\JSMITH\\Desktop", "%USERPROFILE%\\Desktop"},
        {&kOffice, "{\"path\": \"C:\\\\Users\\\\jsmith\\\\AppData\"}", "{\"path\": \"%USERPROFILE%\\\\AppData\"}"},
        {&kOffice, "file:///C:/Users/jsmith/x.txt", "file:///%USERPROFILE%/x.txt"},
        {&kOffice, "home is C:\\Users\\jsmith", "home is %USERPROFILE%"},
        {&kOffice, "C:\\Users\\jsmith2\\x", "C:\\Users\\jsmith2\\x"},
        {&kOffice, "D:\\Users\\jsmith\\x", "D:\\Users\\%USERNAME%\\x"},
        {&kOffice, "user jsmith on WS-17 in CORP", "user %USERNAME% on %COMPUTERNAME% in %USERDOMAIN%"},
        {&kOffice, "CORP\\JSmith", "%USERDOMAIN%\\%USERNAME%"},
        {&kOffice, "ws-17.corp.example.com", "%COMPUTERNAME%.%USERDOMAIN%.example.com"},
        {&kOffice, "file_jsmith_1", "file_%USERNAME%_1"},
        {&kOffice, "jsmithson corporate WS-170 xWS-17", "jsmithson corporate WS-170 xWS-17"},
        {&kWorkgroup, "admin ad ADMIN-PC admin-pc\\ad", "admin %USERNAME% %COMPUTERNAME% %COMPUTERNAME%\\%USERNAME%"},
        {&kWorkgroup, "C:\\Users\\admin\\x C:\\Users\\ad\\x", "C:\\Users\\admin\\x %USERPROFILE%\\x"},
        {&kUmlaut, "J\u00F6rg and J\u00F6RG", "%USERNAME% and %USERNAME%"},
        {&kUmlaut, "J\u00D6RG J\u00F6rgen \u00C4J\u00F6rg", "J\u00D6RG J\u00F6rgen \u00C4J\u00F6rg"},
        {&kUmlaut, "d:\\x d:/profiles/J\u00F6rg/x", "d:\\x %USERPROFILE%/x"},
        {&kUmlaut, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string scrubbed = scrubText(c.text, *c.names);
        EXPECT_EQ(scrubbed, c.scrubbed);
        // The check has to agree with the scrub: it reports a name exactly for the texts that the
        // scrub changes.
        EXPECT_EQ(containsPrivateName(bytesOf(c.text), *c.names), c.text != c.scrubbed);
        EXPECT_FALSE(containsPrivateName(bytesOf(scrubbed), *c.names));
    }
}

TEST(PrivacyTest, EmptyNamesAreIgnored) {
    const std::string text = "C:\\Users\\x is where x works, with no names at all";
    EXPECT_EQ(scrubText(text, PrivateNames{}), text);
    EXPECT_FALSE(containsPrivateName(bytesOf(text), PrivateNames{}));
    EXPECT_EQ(scrubText(text, PrivateNames{u"", u"x", u"", u""}),
              "C:\\Users\\%USERNAME% is where %USERNAME% works, with no names at all");
}

// A user called like a replacement keeps the replacement, and the check does
// not count the replacement as the name.
TEST(PrivacyTest, ReplacementsAreNotNamesThemselves) {
    const PrivateNames names{u"", u"USERNAME", u"COMPUTERNAME", u""};
    const std::string scrubbed = scrubText("USERNAME at COMPUTERNAME", names);
    EXPECT_EQ(scrubbed, "%USERNAME% at %COMPUTERNAME%");
    EXPECT_FALSE(containsPrivateName(bytesOf(scrubbed), names));
    // A second pass must change nothing, or the percent signs would pile up around the name.
    EXPECT_EQ(scrubText(scrubbed, names), scrubbed);
}

TEST(PrivacyTest, BinaryFilesHaveTheNamesOverwrittenInPlace) {
    struct Piece {
        std::vector<std::uint8_t> original;
        std::vector<std::uint8_t> scrubbed;
    };
    // The lone zero bytes shift what follows: the first piece takes 21 units, 42 bytes, so the
    // UTF-16 "corp" starts at offset 43 and is missed by a search that steps through even offsets
    // only. The two halves of a piece must be equally long.
    const std::vector<Piece> pieces{
        {utf16le(u"C:\\Users\\jsmith\\x.dll"), utf16le(std::u16string(15, u'#') + u"\\x.dll")},
        {{0x00}, {0x00}},  // what follows starts at an odd offset
        {utf16le(u"corp"), utf16le(u"####")},
        {{0x00, 0x00}, {0x00, 0x00}},
        {utf8("WS-17"), utf8("#####")},
        {{0x00}, {0x00}},
        {utf16le(u"jsmithson xjsmith"), utf16le(u"jsmithson xjsmith")},
        {utf8("c:/users/JSMITH/"), utf8("###############/")},
        {utf8(" CORP\\jsmith "), utf8(" ####\\###### ")},
        {utf8("jsmith2"), utf8("jsmith2")},
    };
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> expected;
    for (const Piece& piece : pieces) {
        bytes.insert(bytes.end(), piece.original.begin(), piece.original.end());
        expected.insert(expected.end(), piece.scrubbed.begin(), piece.scrubbed.end());
    }
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(containsPrivateName(bytes, kOffice));
    scrubBinary(bytes, kOffice);
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(containsPrivateName(bytes, kOffice));
}

TEST(PrivacyTest, NonAsciiNamesAreFoundInBothEncodings) {
    std::vector<std::uint8_t> bytes = utf16le(u"J\u00F6rg|");
    const std::vector<std::uint8_t> asUtf8 = utf8(encodeUtf8(u"J\u00F6rg"));
    bytes.insert(bytes.end(), asUtf8.begin(), asUtf8.end());
    scrubBinary(bytes, kUmlaut);
    std::vector<std::uint8_t> expected = utf16le(u"####|");
    expected.insert(expected.end(), 5, '#');
    EXPECT_EQ(bytes, expected);
}

}  // namespace
}  // namespace camsub::support
