// Which entry names extract inside their folder on Windows and on Linux alike.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "archive/entry_name.h"

namespace camsub::archive {
namespace {

// Runs each name through both functions: the reason must match word for word, and isSafeEntryName
// must agree with it, true exactly when the reason is empty.
TEST(EntryNameTest, ARelativePathInsideItsFolderIsSafeAndNothingElse) {
    using namespace std::string_view_literals;
    struct Case {
        // Carries its own length, so the row with an embedded zero byte, written with the sv
        // suffix, keeps all three characters. As a plain literal it would end at the zero and test
        // just 'a'.
        std::string_view name;
        std::string_view reason;  // empty: safe
    };
    // The accepted rows lie close to refused ones: '..a' merely begins with dots, and COM10, LPT
    // and CONSOLE only resemble device names. Some refused names break more than one rule, so the
    // table also fixes which reason is given: '//server/share' is absolute before it has an empty
    // component, and 'C:/Windows/x' is named for its colon. A device name counts in any component,
    // in either case and with an extension.
    const Case cases[] = {
        {"report.txt", ""},
        {"dumps/orviZILCAMSub-1234.dmp", ""},
        {"a/b/c/.hidden", ""},
        {"K\xC3\xA4se/\xE6\x97\xA5\xE6\x9C\xAC.json", ""},
        {"..a/b..c", ""},
        {"CONSOLE.txt", ""},
        {"COM10", ""},
        {"LPT", ""},
        {"my con.txt", ""},
        {"", "it is empty"},
        {"../x", "it has a '.' or '..' component"},
        {"a/../../x", "it has a '.' or '..' component"},
        {"./x", "it has a '.' or '..' component"},
        {"a/..", "it has a '.' or '..' component"},
        {"/abs", "it is an absolute path"},
        {"//server/share", "it is an absolute path"},
        {"a//b", "it has an empty component"},
        {"folder/", "it has an empty component"},
        {"C:x", "it holds a colon"},
        {"C:/Windows/x", "it holds a colon"},
        {"report.txt:stream", "it holds a colon"},
        {"a\\b", "it holds a backslash"},
        {"\\\\server\\share", "it holds a backslash"},
        {"a\x01z", "it holds a control character"},
        {"a\x7Fz", "it holds a control character"},
        {"a\0z"sv, "it holds a control character"},
        {"a\tb", "it holds a control character"},
        {"what?.txt", "it holds a character Windows refuses in file names"},
        {"a*", "it holds a character Windows refuses in file names"},
        {"a<b>", "it holds a character Windows refuses in file names"},
        {"a|b", "it holds a character Windows refuses in file names"},
        {"\"quoted\"", "it holds a character Windows refuses in file names"},
        {"\xC3\x28", "it is not valid UTF-8"},
        {"\xC0\xAF", "it is not valid UTF-8"},
        {"\xED\xA0\x80", "it is not valid UTF-8"},
        {"name.", "a component ends in a dot or a space"},
        {"folder./x", "a component ends in a dot or a space"},
        {"name ", "a component ends in a dot or a space"},
        {"CON", "a component is a Windows device name"},
        {"con", "a component is a Windows device name"},
        {"a/Prn.txt", "a component is a Windows device name"},
        {"aux.tar.gz", "a component is a Windows device name"},
        {"NUL/x", "a component is a Windows device name"},
        {"nul .txt", "a component is a Windows device name"},
        {"COM1", "a component is a Windows device name"},
        {"com9.log", "a component is a Windows device name"},
        {"LPT5", "a component is a Windows device name"},
        {"COM\xC2\xB9", "a component is a Windows device name"},
        {"lpt\xC2\xB3.txt", "a component is a Windows device name"},
        {"CONOUT$", "a component is a Windows device name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(unsafeEntryNameReason(c.name), c.reason);
        EXPECT_EQ(isSafeEntryName(c.name), c.reason.empty());
    }
}

TEST(EntryNameTest, ANameHasABoundedLength) {
    // Exactly kMostEntryNameBytes long: two fewer letters, then the two bytes of '/b'. The limit
    // is inclusive, so the 'c' added below is the first byte too many.
    const std::string longest = std::string(kMostEntryNameBytes - 2, 'a') + "/b";
    EXPECT_TRUE(isSafeEntryName(longest));
    EXPECT_EQ(unsafeEntryNameReason(longest + "c"), "it is longer than an entry name may be");
}

TEST(EntryNameTest, NamesThatDifferInTheCaseOfAsciiLettersShareAKey) {
    // Keys are compared only with each other, which leaves their form open.
    EXPECT_EQ(entryNameKey("Dumps/Report.TXT"), entryNameKey("dumps/report.txt"));
    EXPECT_NE(entryNameKey("report.txt"), entryNameKey("report.txt2"));
}

}  // namespace
}  // namespace camsub::archive
