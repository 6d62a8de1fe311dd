/*
 * Checks that user, computer and domain names and the profile folder disappear from dumps, texts
 * and recorded scenarios. A made-up machine supplies the names, two code pages and an upcase
 * table; placements supplies bytes that hold the names in many encodings. scrubBinary and
 * scrubScenario's answers are masked at equal length, while scrubText puts variables in place of
 * names. The results go through leaks, a scanner written separately, so that a mistake in the
 * product's own matcher does not hide itself.
 */
#include "support/privacy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "scenario/hex_bytes.h"
#include "text/utf8.h"

namespace camsub::support {
namespace {

// A machine whose system upcases Latin-1 letters beyond ASCII, with the ANSI
// code page 1252 (Latin-1's bytes) and the OEM code page 850, where the
// letters beyond ASCII lie elsewhere.
const std::map<char16_t, std::uint8_t> kOem850{{u'\u00E4', 0x84}, {u'\u00C4', 0x8E}, {u'\u00F6', 0x94},
                                               {u'\u00D6', 0x99}, {u'\u00FC', 0x81}, {u'\u00DC', 0x9A}};

// One entry for each UTF-16 unit. The lower-case Latin-1 letters lie 0x20 above their capitals, so
// 0xF6 becomes 0xD6. 0xF7 is the division sign and is left out, or it would turn into the
// multiplication sign 0xD7.
UpcaseTable latinUpcase() {
    UpcaseTable table(65536);
    for (std::size_t unit = 0; unit < table.size(); ++unit) {
        const bool lower = (unit >= 'a' && unit <= 'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7);
        table[unit] = static_cast<char16_t>(lower ? unit - 0x20 : unit);
    }
    return table;
}

// Each page has an encoder, which gives nothing for a text with a unit it cannot write, and a
// table that upcases single bytes. The ansi and oem helpers below rely on the order of the two
// pages.
std::vector<CodePage> codePages() {
    CodePage ansi{"ANSI (1252)", [](std::u16string_view text) -> std::optional<std::string> {
                      std::string bytes;
                      for (char16_t unit : text) {
                          // Latin-1 units are their own byte here: U+00F6 becomes 0xF6.
                          if (unit > 0xFF) return std::nullopt;
                          bytes += static_cast<char>(unit);
                      }
                      return bytes;
                  }};
    CodePage oem{"OEM (850)", [](std::u16string_view text) -> std::optional<std::string> {
                     std::string bytes;
                     for (char16_t unit : text) {
                         // ASCII is the same in both pages; beyond it only the six letters of
                         // kOem850 have a byte, such as 0x94 for U+00F6.
                         if (unit < 0x80) {
                             bytes += static_cast<char>(unit);
                         } else if (const auto found = kOem850.find(unit); found != kOem850.end()) {
                             bytes += static_cast<char>(found->second);
                         } else {
                             return std::nullopt;
                         }
                     }
                     return bytes;
                 }};
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        ansi.upcase[b] = (b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7) ? b - 0x20 : b;
        oem.upcase[b] = b >= 'a' && b <= 'z' ? b - 0x20 : b;
    }
    // In page 850 a letter and its capital are not 0x20 apart, so the three pairs are set by hand.
    oem.upcase[0x84] = 0x8E;
    oem.upcase[0x94] = 0x99;
    oem.upcase[0x81] = 0x9A;
    return {ansi, oem};
}

// The folder is built before user is moved from; the other way round it could lose its last part.
// The short form is the same for each machine made here.
PrivateNames machine(std::u16string user, std::u16string computer, std::u16string domain) {
    PrivateNames names;
    names.profileFolder = u"C:\\Users\\" + user;
    names.profileFolderShort = u"C:\\Users\\JRG~1";
    names.user = std::move(user);
    names.computer = std::move(computer);
    names.domain = std::move(domain);
    names.codePages = codePages();
    names.upcase = latinUpcase();
    return names;
}

// The second letter of the user has different bytes in each encoding: C3 B6 in UTF-8, F6 in 1252
// and 94 in 850. A masker that misses one encoding therefore shows up.
const PrivateNames kJoerg = machine(u"J\u00F6rg", u"ZILPC-Q7731", u"CORP");
// A two-letter user, as a workgroup machine may have.
const PrivateNames kEd = machine(u"ed", u"ZILPC-Q7731", u"ZILPC-Q7731");

// A literal passed here ends at its first zero byte, as with any std::string_view made from one; a
// std::string is taken whole.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }
std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The low byte comes first, so U+00F6 becomes F6 00. With odd set, one byte of 0x01 goes in front
// and moves all units to odd offsets.
std::vector<std::uint8_t> utf16le(std::u16string_view text, bool odd = false) {
    std::vector<std::uint8_t> bytes(odd ? 1 : 0, 0x01);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// The result is dereferenced unchecked, so these two take only text that their code page can
// write.
std::string ansi(std::u16string_view text) { return *codePages()[0].encode(text); }
std::string oem(std::u16string_view text) { return *codePages()[1].encode(text); }

// The test's own scanner, apart from the masker's matcher: each name of at
// least three letters, upcased by this test's Latin-1 rule, looked for with
// std::search in the bytes read as UTF-8, as UTF-16LE from either offset, in
// 1252 and in 850, each upcased the same way. A name found is a leak.
std::u16string upcased(std::u16string text) {
    for (char16_t& unit : text) {
        if ((unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)) unit -= 0x20;
    }
    return text;
}

// Returns one entry for each name and reading in which it is found, so a failure tells which
// encoding leaked. An empty result means no leak.
std::vector<std::string> leaks(const std::vector<std::uint8_t>& bytes, const PrivateNames& names) {
    std::vector<std::u16string> sought{names.profileFolder, names.profileFolderShort};
    for (const std::u16string& name : {names.user, names.computer, names.domain}) {
        // A name of two letters would be found inside ordinary words and reported as a leak, so
        // short names are left to tests with exact expectations.
        if (name.size() >= 3) sought.push_back(name);
    }
    // The bytes as units of each reading, upcased.
    std::map<std::string, std::u16string> readings;
    std::u16string latin;
    for (std::uint8_t byte : bytes) latin += byte;
    readings["1252"] = upcased(latin);
    std::u16string fromOem;
    // Looks the table up backwards, from byte to letter. A byte that is not in it keeps its value,
    // which is right for ASCII.
    for (std::uint8_t byte : bytes) {
        char16_t unit = byte;
        for (const auto& [letter, code] : kOem850) {
            if (code == byte) unit = letter;
        }
        fromOem += unit;
    }
    readings["850"] = upcased(fromOem);
    // Text in a dump can start at any byte, and a reading from the wrong offset pairs the bytes of
    // neighbouring units.
    for (std::size_t offset : {0u, 1u}) {
        std::u16string wide;
        // Comparing at + 1 with the size drops a lone last byte and also holds for empty input,
        // where size() - 1 would wrap around.
        for (std::size_t at = offset; at + 1 < bytes.size(); at += 2) wide += bytes[at] | (bytes[at + 1] << 8);
        readings["UTF-16 at offset " + std::to_string(offset)] = upcased(wide);
    }
    // UTF-8: the two-byte sequences of Latin-1 letters read as their letter.
    std::u16string fromUtf8;
    // C3 B6 gives (3 << 6) | 0x36, which is 0xF6. The lead bytes C2 and C3 cover U+0080 to U+00FF;
    // bytes of other sequences stay as single units.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if ((bytes[at] == 0xC2 || bytes[at] == 0xC3) && at + 1 < bytes.size() && (bytes[at + 1] & 0xC0) == 0x80) {
            fromUtf8 += static_cast<char16_t>(((bytes[at] & 0x1F) << 6) | (bytes[at + 1] & 0x3F));
            // The second byte is already part of the letter; read again, it would stand between
            // the letter and the next one and hide the name.
            ++at;
        } else {
            fromUtf8 += bytes[at];
        }
    }
    readings["UTF-8"] = upcased(fromUtf8);
    std::vector<std::string> found;
    for (const std::u16string& name : sought) {
        // std::search finds an empty key at the very start, so an empty name would count as a leak
        // in any text.
        if (name.empty()) continue;
        const std::u16string key = upcased(name);
        for (const auto& [reading, units] : readings) {
            if (std::search(units.begin(), units.end(), key.begin(), key.end()) != units.end()) {
                found.push_back(encodeUtf8(name) + " as " + reading);
            }
        }
    }
    return found;
}

// Where a name may stand: beside other letters and digits, beyond ASCII too,
// in another case, in each encoding and code page, as the profile folder in
// its short form.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> placements() {
    return {
        {"as a word", bytesOf("user J\xC3\xB6rg on ZILPC-Q7731 in CORP")},
        {"beside digits and letters", bytesOf("user J\xC3\xB6rg2 host ZILPC-Q7731x CORPorate")},
        {"in upper case beyond ASCII", bytesOf("J\xC3\x96RG j\xC3\xB6rg zilpc-q7731 corp")},
        {"beside a byte of 0x80 or more", bytesOf("\xE3\x80\x80J\xC3\xB6rg\xE3\x83\x86ZILPC-Q7731\xC3\xA9")},
        {"the profile folder's short form", bytesOf("C:\\Users\\JRG~1\\AppData\\Local\\Temp\\x")},
        {"the profile folder with forward slashes", bytesOf("file:///c:/users/J\xC3\xB6RG/x")},
        {"the profile folder in JSON", bytesOf("{\"p\": \"C:\\\\Users\\\\J\xC3\xB6rg\\\\x\"}")},
        {"UTF-16LE", utf16le(u"\\J\u00F6RG\\ZILPC-Q7731\\corp")},
        {"UTF-16LE at an odd offset", utf16le(u"J\u00F6rg_zilpc-Q7731", true)},
        {"UTF-16LE beside an ideographic space", utf16le(u"\u3000J\u00F6rg\u3000")},
        {"in the ANSI code page", bytesOf("name " + ansi(u"J\u00D6RG") + " " + ansi(u"j\u00F6rg2"))},
        {"in the OEM code page", bytesOf("name " + oem(u"J\u00F6rg") + oem(u"J\u00D6RG"))},
    };
}

TEST(PrivacyTest, NoNameIsLeftInAnyPlacementByTheTestsOwnScanner) {
    for (const auto& [where, bytes] : placements()) {
        SCOPED_TRACE(where);
        // Without this check a placement that the scanner cannot read would pass the checks below
        // without proving anything.
        ASSERT_FALSE(leaks(bytes, kJoerg).empty()) << "the placement holds a name";
        EXPECT_TRUE(containsPrivateName(bytes, kJoerg));

        // The copy is masked in place; the original bytes are needed again for the comparison of
        // sizes and for scrubText.
        std::vector<std::uint8_t> dump = bytes;
        scrubBinary(dump, kJoerg);
        EXPECT_EQ(dump.size(), bytes.size());
        EXPECT_EQ(leaks(dump, kJoerg), std::vector<std::string>{}) << textOf(dump);
        EXPECT_FALSE(containsPrivateName(dump, kJoerg));

        const std::string text = scrubText(textOf(bytes), kJoerg);
        EXPECT_EQ(leaks(bytesOf(text), kJoerg), std::vector<std::string>{}) << text;
    }
}

// The recording keeps every answer's length: a record's bytes and a name's
// text are overwritten in place, and the summary learns which were.
TEST(PrivacyTest, TheRecordingsAnswersAreMaskedInPlace) {
    // In page 1252 this text is 10 bytes long. Copied to offset 6, it fills bytes 6 to 15 of the
    // record, the range compared at the end.
    const std::string inRecord = ansi(u"J\u00F6rg's cam");
    std::string record(590, '\0');
    std::copy(inRecord.begin(), inRecord.end(), record.begin() + 6);
    const std::string scenario =
        "# recorded on ZILPC-Q7731 by J\xC3\xB6rg\n"
        "camera\n"
        "  record " +
        scenario::hexBytes(reinterpret_cast<const unsigned char*>(record.data()), record.size()) +
        "\n"
        "camera\n"
        "  name " +
        oem(u"J\u00D6RG") +
        " front\r\n"
        "sn SN-1\n"
        "camera\n"
        "name Cam\n";

    const ScrubbedScenario scrubbed = scrubScenario(scenario, kJoerg);

    // Only answers that were overwritten are listed, with cameras counted from 0. The changed
    // comment line and the untouched third camera are missing from the list.
    EXPECT_EQ(scrubbed.masked, (std::vector<std::string>{"camera 0's record", "camera 1's name"}));
    EXPECT_EQ(leaks(bytesOf(scrubbed.text), kJoerg), std::vector<std::string>{}) << scrubbed.text;
    // A comment is no answer and need not keep its length, so it gets the variables.
    EXPECT_TRUE(scrubbed.text.starts_with("# recorded on %COMPUTERNAME% by %USERNAME%\ncamera\n  record "));
    // Four bytes of the name become four signs; indentation, line endings and the lines after it
    // stay as they were.
    EXPECT_NE(scrubbed.text.find("\n  name #### front\r\nsn SN-1\ncamera\nname Cam\n"), std::string::npos)
        << scrubbed.text;
    // The blank in "record " matters: without it the search would stop at "recorded" in the first
    // line. 7 is the length of the text sought.
    const std::size_t hexAt = scrubbed.text.find("record ") + 7;
    const scenario::HexReading read =
        scenario::readHexBytes(std::string_view(scrubbed.text).substr(hexAt, scrubbed.text.find('\n', hexAt) - hexAt));
    ASSERT_FALSE(read.wrongAt);
    // Must hold before the next line, which reads up to byte 16 through iterators.
    ASSERT_EQ(read.bytes.size(), record.size());
    EXPECT_EQ(std::string(read.bytes.begin() + 6, read.bytes.begin() + 16), "####'s cam");
    // The scan of the whole text above sees hexadecimal digits here, not the name, so the decoded
    // bytes are scanned as well.
    EXPECT_EQ(leaks(std::vector<std::uint8_t>(read.bytes.begin(), read.bytes.end()), kJoerg),
              std::vector<std::string>{});
}

// The profile folder is replaced as a whole, before the user name inside it could be. A long name
// is also replaced inside a longer word, as in "corporate". Where computer and domain have the
// same name, the computer's variable is used.
TEST(PrivacyTest, TextsHaveTheNamesReplacedByTheirVariables) {
    const struct {
        const PrivateNames* names;
        std::string text;
        std::string scrubbed;
    } cases[] = {
        {&kJoerg, "log C:\\Users\\J\xC3\xB6rg\\AppData\\x.log", "log %USERPROFILE%\\AppData\\x.log"},
        {&kJoerg, "temp C:\\Users\\JRG~1\\AppData\\Local\\Temp", "temp %USERPROFILE%\\AppData\\Local\\Temp"},
        {&kJoerg, "user J\xC3\xB6rg2 on ZILPC-Q7731x", "user %USERNAME%2 on %COMPUTERNAME%x"},
        {&kJoerg, "CORP\\J\xC3\x96RG corporate", "%USERDOMAIN%\\%USERNAME% %USERDOMAIN%orate"},
        // Two letters: alone only, so that the words around stay as they are.
        {&kEd,
         "ed used ED; edit ed2 \xC3\xA9"
         "ed ed",
         "%USERNAME% used %USERNAME%; edit ed2 \xC3\xA9"
         "ed %USERNAME%"},
        {&kEd, "C:\\Users\\ed\\x zilpc-q7731", "%USERPROFILE%\\x %COMPUTERNAME%"},
        {&kJoerg, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scrubText(c.text, *c.names), c.scrubbed);
    }
}

// A short name masked everywhere would wreck a dump: it is masked only where
// it stands alone, and the summary says so without naming it.
TEST(PrivacyTest, AShortNameIsMaskedWhereItStandsAloneAndTheRuleIsStated) {
    // The literal is split after \x01 because "e" and "d" are hexadecimal digits and would be read
    // as part of the escape.
    std::vector<std::uint8_t> dump = bytesOf(
        "\x01"
        "ed\x02 feed edge module.dll");
    const std::vector<std::uint8_t> wide = utf16le(u" ed ");
    // The first part is 25 bytes long, so the UTF-16 text starts at an odd offset and must be
    // masked there too.
    dump.insert(dump.end(), wide.begin(), wide.end());
    scrubBinary(dump, kEd);
    // Control bytes and blanks are neither letters nor digits, so the name stands alone between
    // them; "feed" and "edge" keep their letters.
    std::vector<std::uint8_t> expected = bytesOf("\x01##\x02 feed edge module.dll");
    const std::vector<std::uint8_t> wideMasked = utf16le(u" ## ");
    expected.insert(expected.end(), wideMasked.begin(), wideMasked.end());
    EXPECT_EQ(dump, expected);

    const std::string stated = privacyStatement(kEd);
    EXPECT_NE(stated.find("The user name has only 2 letters: it is masked only where no letter or digit stands "
                          "beside it, so that the dumps still read."),
              std::string::npos)
        << stated;
    EXPECT_NE(stated.find("in any case, in UTF-8, UTF-16, ANSI (1252) and OEM (850)"), std::string::npos) << stated;
    EXPECT_NE(stated.find("(in its long and its short form)"), std::string::npos) << stated;
    // All names of this machine are long enough to be masked everywhere, so the statement must not
    // mention the restriction.
    EXPECT_EQ(privacyStatement(kJoerg).find("only"), std::string::npos);
}

// A user called like a replacement keeps the replacement, and the check does
// not count the replacement as the name.
TEST(PrivacyTest, ReplacementsAreNotNamesThemselves) {
    PrivateNames names;
    names.user = u"USERNAME";
    names.computer = u"COMPUTERNAME";
    const std::string scrubbed = scrubText("USERNAME at COMPUTERNAME", names);
    EXPECT_EQ(scrubbed, "%USERNAME% at %COMPUTERNAME%");
    EXPECT_FALSE(containsPrivateName(bytesOf(scrubbed), names));
    // A second pass changes nothing: the name inside %USERNAME% is not wrapped in another pair of
    // percent signs.
    EXPECT_EQ(scrubText(scrubbed, names), scrubbed);
}

// An empty name would match at every position, so names that are not set must be passed over by
// both the masking and the check.
TEST(PrivacyTest, EmptyNamesAreIgnored) {
    const std::string text = "C:\\Users\\x is where x works, with no names at all";
    EXPECT_EQ(scrubText(text, PrivateNames{}), text);
    EXPECT_FALSE(containsPrivateName(bytesOf(text), PrivateNames{}));
}

}  // namespace
}  // namespace camsub::support
