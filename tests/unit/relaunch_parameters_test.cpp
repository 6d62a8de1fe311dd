#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "appctl/relaunch_parameters.h"
#include "text/utf8.h"

namespace camsub::appctl {
namespace {

TEST(RelaunchParametersTest, MarkerTable) {
    struct Case {
        const char* name;
        std::u16string arguments;
        std::int32_t restartCount;
        std::u16string withoutMarker;
        std::u16string parameters;
    };
    const Case cases[] = {
        {"slash marker in the middle", u"a /rb2 b", 2, u"a  b", u"a  b /rb3"},
        {"dash marker when no slash marker", u"y -rb3 z", 4, u"y  z", u"y  z /rb5"},
        {"slash marker wins over an earlier dash marker", u"x -rb1 /rb1", 0, u"x -rb1 ", u"x -rb1  /rb1"},
        {"only four units go, a longer number stays", u"x /rb12", 0, u"x 2", u"x 2 /rb1"},
        {"marker at the very end", u"x /rb", 0, u"x ", u"x  /rb1"},
        {"upper case is no marker", u"x /RB2", 0, u"x /RB2", u"x /RB2 /rb1"},
        {"no marker, two-digit count", u"x", 9, u"x", u"x /rb10"},
        {"empty arguments", u"", 0, u"", u" /rb1"},
        {"lone slash marker", u"/rb", 3, u"", u" /rb4"},
        {"lone dash marker", u"-rb", 0, u"", u" /rb1"},
        {"inside a longer word", u"abc/rbxyz", 0, u"abcyz", u"abcyz /rb1"},
        {"only the first slash marker", u"/rb1 /rb2", 1, u" /rb2", u" /rb2 /rb2"},
        {"only the first dash marker", u"-rb1 -rb2", 1, u" -rb2", u" -rb2 /rb2"},
        {"marker one unit before the end", u"q /rb7", 5, u"q ", u"q  /rb6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeUtf8(removeRestartMarker(c.arguments)), encodeUtf8(c.withoutMarker));
        EXPECT_EQ(encodeUtf8(relaunchParameters(c.arguments, c.restartCount)), encodeUtf8(c.parameters));
    }
}

TEST(RelaunchParametersTest, ArgumentsCopyStopsAtTheFirstZeroUnitAnd1023Units) {
    EXPECT_EQ(boundedArgumentsCopy(std::u16string(u"ab\0/rb1", 7)), u"ab");
    EXPECT_EQ(relaunchParameters(std::u16string(u"ab\0/rb1", 7), 0), u"ab /rb1");

    const std::u16string exactly(kArgumentsCopyUnits, u'a');
    EXPECT_EQ(boundedArgumentsCopy(exactly), exactly);
    EXPECT_EQ(boundedArgumentsCopy(exactly + u"bcd"), exactly);
}

TEST(RelaunchParametersTest, ArgumentsCopyNeverEndsInHalfASurrogatePair) {
    const std::u16string pair = u"\U0001F4F7";  // one character, two units
    const std::u16string filler(kArgumentsCopyUnits - 1, u'f');
    struct Case {
        const char* name;
        std::u16string arguments;
        std::u16string copy;
    };
    const Case cases[] = {
        // The pair's first unit is the 1023rd: the cut goes before the pair.
        {"pair across the bound", filler + pair, filler},
        {"pair across the bound, text goes on", filler + pair + u"tail", filler},
        // The pair ends exactly at the bound: kept whole.
        {"pair inside the bound", filler.substr(1) + pair + u"x", filler.substr(1) + pair},
        {"text shorter than the bound", u"a" + pair, u"a" + pair},
        // A unit that is already alone in the text is passed on as it came.
        {"lone high surrogate at the bound", filler + u"\xD83D" + u"x", filler + u"\xD83D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string copy = boundedArgumentsCopy(c.arguments);
        EXPECT_EQ(copy, c.copy);
        EXPECT_LE(copy.size(), kArgumentsCopyUnits);
    }
    EXPECT_EQ(relaunchParameters(filler + pair, 0), filler + u" /rb1");
}

TEST(RelaunchParametersTest, LongTextIsPassedWholeWithItsNewMarker) {
    // 1100 units: far beyond a 260-unit parameters text, beyond the copy's bound too.
    const std::u16string head(600, u'h');
    const std::u16string tail(496, u't');
    const std::u16string arguments = head + u"/rb3" + tail;

    const std::u16string parameters = relaunchParameters(arguments, 3);

    // Marker removed, text cut to 1023 units before the removal, new marker whole.
    EXPECT_EQ(parameters, head + tail.substr(0, kArgumentsCopyUnits - 604) + u" /rb4");
    EXPECT_EQ(parameters.size(), kArgumentsCopyUnits - 4 + 5);
}

TEST(RelaunchParametersTest, MarkerBeyondTheCopysBoundIsNotSeen) {
    const std::u16string filler(kArgumentsCopyUnits - 2, u'f');
    // "/rb" begins at unit 1021; only "/r" is inside the copy.
    EXPECT_EQ(relaunchParameters(filler + u"/rb5", 5), filler + u"/r /rb6");
    // "/rb" ends exactly at the bound: found, and the removal stops at the text's end.
    EXPECT_EQ(relaunchParameters(filler.substr(1) + u"/rb5", 0), filler.substr(1) + u" /rb1");
}

TEST(RelaunchParametersTest, ParametersJustAbove259UnitsAreNotCut) {
    for (const std::size_t length : {254u, 255u, 256u, 300u}) {
        SCOPED_TRACE(length);
        const std::u16string arguments(length, u'p');
        const std::u16string parameters = relaunchParameters(arguments, 0);
        EXPECT_EQ(parameters.size(), length + 5);
        EXPECT_EQ(parameters.substr(length), u" /rb1");
    }
}

TEST(RelaunchParametersTest, RestartCountAtTheLimitsDoesNotOverflow) {
    EXPECT_EQ(relaunchParameters(u"x", std::numeric_limits<std::int32_t>::max()), u"x /rb2147483648");
    EXPECT_EQ(relaunchParameters(u"x", -1), u"x /rb0");
}

}  // namespace
}  // namespace camsub::appctl
