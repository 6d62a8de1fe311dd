/*
 * Lays out lists of slash-separated entry names under a root folder and checks the plan that comes
 * back. Each test goes through plan(), which fixes the root as "bundle" and passes the upcase
 * below, so which names count as equal is decided here and not by the machine. An accepted plan
 * has an empty error; a refused one has a message and neither folders nor files.
 */
#include "support/replay_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"

namespace camsub::support {
namespace {

// Upcases as Windows does for the letters these tests use: ASCII and Latin-1.
std::u16string upcase(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& unit : out) {
        // Lower and upper case lie 0x20 apart in both ranges, as 0xE4 becomes 0xC4. 0xF7 is the
        // division sign, and 0xFF is left out because its capital, U+0178, is not 0x20 below it.
        if ((unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)) unit -= 0x20;
    }
    return out;
}

ReplayPlan plan(std::vector<std::string> names) { return planReplay(names, u"bundle", upcase); }

TEST(ReplayPlanTest, EveryFolderComesOnceBeforeWhatItHolds) {
    // "Dumps/A" comes after "dumps/a" and differs only in case, so it adds no folder, and y.txt
    // goes under the spelling seen first.
    const ReplayPlan laid = plan({"summary.txt", "dumps/a/x.dmp", "dumps/b.txt", "Dumps/A/y.txt", "machine.json"});
    ASSERT_EQ(laid.error, "");
    EXPECT_EQ(laid.folders, (std::vector<std::u16string>{u"bundle", u"bundle\\dumps", u"bundle\\dumps\\a"}));
    // Stops the test on a wrong count, since the loop below indexes laid.files by the expected
    // list.
    ASSERT_EQ(laid.files.size(), 5u);
    const std::vector<std::u16string> files{u"bundle\\summary.txt", u"bundle\\dumps\\a\\x.dmp", u"bundle\\dumps\\b.txt",
                                            u"bundle\\dumps\\a\\y.txt", u"bundle\\machine.json"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(laid.files[i].path, files[i]);
        EXPECT_EQ(laid.files[i].entry, i);
    }
}

// What Windows cannot lay out is refused whole, before anything is written,
// whichever entry comes first.
TEST(ReplayPlanTest, NamesWindowsTakesForOneAreRefused) {
    const struct {
        std::vector<std::string> names;
        std::string error;
    } cases[] = {
        {{"dumps/a", "dumps/a/b"},
         "\"bundle\\dumps\\a\" is a file in the bundle, and a folder of other files in it too"},
        {{"dumps/a/b", "dumps/a"},
         "\"bundle\\dumps\\a\" is a file in the bundle, and a folder of other files in it too"},
        {{"dumps/a", "DUMPS/A/b"},
         "\"bundle\\dumps\\a\" is a file in the bundle, and a folder of other files in it too"},
        {{"dumps/\xC3\x84.txt", "dumps/\xC3\xA4.txt"},
         "\"bundle\\dumps\\\xC3\x84.txt\" and \"bundle\\dumps\\\xC3\xA4.txt\" are one file on Windows, whose names "
         "ignore case"},
        {{"a.txt", "A.TXT"},
         "\"bundle\\a.txt\" and \"bundle\\A.TXT\" are one file on Windows, whose names ignore case"},
        {{"ok.txt", "\xFF"}, "an entry's name is not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ReplayPlan refused = plan(c.names);
        EXPECT_EQ(refused.error, c.error);
        EXPECT_TRUE(refused.folders.empty() && refused.files.empty());
    }
}

// The plan is made in linear time: many entries, deep and wide, cost little.
TEST(ReplayPlanTest, ManyEntriesArePlannedWhole) {
    std::vector<std::string> names;
    for (int i = 0; i < 65000; ++i) names.push_back("dumps/" + std::to_string(i % 100) + "/" + std::to_string(i));
    const ReplayPlan laid = plan(names);
    ASSERT_EQ(laid.error, "");
    EXPECT_EQ(laid.files.size(), names.size());
    // The root, "dumps" and the 100 values of i % 100 make 102.
    EXPECT_EQ(laid.folders.size(), 102u);
}

}  // namespace
}  // namespace camsub::support
