/*
 * Checks which files chooseDumps picks from a dump folder under a budget of bytes and a limit on
 * the number of files. Files are considered from the newest time to the oldest, and a dump is
 * weighed together with the fault line of the same stem. What does not fit goes to skipped, and
 * the search goes on with older files; files that are not part of the dumps appear in neither
 * list.
 */
#include "support/dump_selection.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace camsub::support {
namespace {

// A dump folder: dumps with and without fault lines, a fault line whose dump
// could not be written, and files that are no dumps.
const std::vector<DumpFolderFile> kFolder{
    {u"orviZILCAMSub-1-20261201T100000Z.dmp", 100, 10},
    {u"orviZILCAMSub-1-20261201T100000Z.txt", 1, 10},
    {u"orviZILCAMSub-2-20261202T100000Z.dmp", 500, 20},
    {u"orviZILCAMSub-3-20261130T100000Z.DMP", 50, 5},
    {u"orviZILCAMSub-3-20261130T100000Z.txt", 2, 5},
    {u"orviZILCAMSub-4-20261203T100000Z.txt", 3, 30},
    {u"notes.txt", 1, 40},
    {u"readme.md", 1, 50},
    {u".dmp", 1, 50},
    {u"other.dmp", 10, 1},
};

// The relevant files add up to 666 bytes, so 1000 takes them all. With 160, the first line leaves
// 157; the dump of 500 is skipped, the pair of 101 leaves 56 and the pair of 52 leaves 4, too
// little for the last 10. With 103, 100 are left for the pair of 101, so its line goes alone and
// leaves 99 for the older files.
TEST(DumpSelectionTest, TakesTheNewestThatFitTheBudget) {
    struct Case {
        std::uint64_t budget;
        std::vector<std::u16string> taken;
        std::vector<std::u16string> skipped;
    };
    const std::vector<Case> cases{
        {1000,
         {u"orviZILCAMSub-4-20261203T100000Z.txt", u"orviZILCAMSub-2-20261202T100000Z.dmp",
          u"orviZILCAMSub-1-20261201T100000Z.dmp", u"orviZILCAMSub-1-20261201T100000Z.txt",
          u"orviZILCAMSub-3-20261130T100000Z.DMP", u"orviZILCAMSub-3-20261130T100000Z.txt", u"other.dmp"},
         {}},
        {160,
         {u"orviZILCAMSub-4-20261203T100000Z.txt", u"orviZILCAMSub-1-20261201T100000Z.dmp",
          u"orviZILCAMSub-1-20261201T100000Z.txt", u"orviZILCAMSub-3-20261130T100000Z.DMP",
          u"orviZILCAMSub-3-20261130T100000Z.txt"},
         {u"orviZILCAMSub-2-20261202T100000Z.dmp", u"other.dmp"}},
        {104,
         {u"orviZILCAMSub-4-20261203T100000Z.txt", u"orviZILCAMSub-1-20261201T100000Z.dmp",
          u"orviZILCAMSub-1-20261201T100000Z.txt"},
         {u"orviZILCAMSub-2-20261202T100000Z.dmp", u"orviZILCAMSub-3-20261130T100000Z.DMP",
          u"orviZILCAMSub-3-20261130T100000Z.txt", u"other.dmp"}},
        // The newer dump fits without its fault line only: the dump stays
        // out, the line that says what crashed comes alone.
        {103,
         {u"orviZILCAMSub-4-20261203T100000Z.txt", u"orviZILCAMSub-1-20261201T100000Z.txt",
          u"orviZILCAMSub-3-20261130T100000Z.DMP", u"orviZILCAMSub-3-20261130T100000Z.txt", u"other.dmp"},
         {u"orviZILCAMSub-2-20261202T100000Z.dmp", u"orviZILCAMSub-1-20261201T100000Z.dmp"}},
        {0,
         {},
         {u"orviZILCAMSub-4-20261203T100000Z.txt", u"orviZILCAMSub-2-20261202T100000Z.dmp",
          u"orviZILCAMSub-1-20261201T100000Z.dmp", u"orviZILCAMSub-1-20261201T100000Z.txt",
          u"orviZILCAMSub-3-20261130T100000Z.DMP", u"orviZILCAMSub-3-20261130T100000Z.txt", u"other.dmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        // The limit of 100 files is far above the folder's size, so the budget alone decides here.
        const DumpChoice choice = chooseDumps(kFolder, c.budget, 100);
        EXPECT_EQ(choice.taken, c.taken);
        EXPECT_EQ(choice.skipped, c.skipped);
    }
}

// The count of files is bounded as the bytes are: a dump with its line
// counts two, and a line that no longer fits comes without its dump no more.
TEST(DumpSelectionTest, NoMoreFilesAreTakenThanAllowed) {
    // With 3, two places are gone when the pair of dump and line comes up. One place is left, and
    // the line gets it.
    const struct {
        std::size_t most;
        std::vector<std::u16string> taken;
    } cases[] = {
        {0, {}},
        {1, {u"orviZILCAMSub-4-20261203T100000Z.txt"}},
        {2, {u"orviZILCAMSub-4-20261203T100000Z.txt", u"orviZILCAMSub-2-20261202T100000Z.dmp"}},
        {3,
         {u"orviZILCAMSub-4-20261203T100000Z.txt", u"orviZILCAMSub-2-20261202T100000Z.dmp",
          u"orviZILCAMSub-1-20261201T100000Z.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.most);
        const DumpChoice choice = chooseDumps(kFolder, 1000, c.most);
        EXPECT_EQ(choice.taken, c.taken);
        // Seven files of the folder are dumps or their fault lines. Whatever the limit, each of
        // them must be reported as taken or skipped.
        EXPECT_EQ(choice.taken.size() + choice.skipped.size(), 7u);
    }
}

// c.dmp is newer and comes first; a.dmp and b.dmp share the time 7 and are listed in the wrong
// order on purpose, so a sort by time alone could leave b.dmp ahead.
TEST(DumpSelectionTest, DumpsOfOneMomentComeInTheOrderOfTheirNames) {
    const std::vector<DumpFolderFile> folder{{u"b.dmp", 1, 7}, {u"a.dmp", 1, 7}, {u"c.dmp", 1, 8}};
    EXPECT_EQ(chooseDumps(folder, 10, 100).taken, (std::vector<std::u16string>{u"c.dmp", u"a.dmp", u"b.dmp"}));
}

TEST(DumpSelectionTest, SizesNearTheLimitDoNotWrapAround) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    // Added in 64 bits, kMost - 1 and 5 would wrap to 3 and seem to fit. The pair must be refused
    // and x.txt taken alone; 5 + kMost would then wrap to 4 and let y.dmp in.
    const std::vector<DumpFolderFile> folder{{u"x.dmp", kMost - 1, 2}, {u"x.txt", 5, 2}, {u"y.dmp", kMost, 1}};
    const DumpChoice choice = chooseDumps(folder, kMost, 100);
    EXPECT_EQ(choice.taken, (std::vector<std::u16string>{u"x.txt"}));
    EXPECT_EQ(choice.skipped, (std::vector<std::u16string>{u"x.dmp", u"y.dmp"}));
}

}  // namespace
}  // namespace camsub::support
