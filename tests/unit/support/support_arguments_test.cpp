/*
 * Feeds argument lists to the parser and checks either the settings it returns or the exact reason
 * it refuses. A good parse is one of two kinds: without a replay the collect settings apply, and
 * with one the replay member holds the bundle, folder and simulator. The tests check ok before
 * they read either, and error is compared only where ok is expected to be false.
 */
#include "support/support_arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace camsub::support {
namespace {

// The vector ends with this call, but the views in it point to string literals, which last as long
// as the program.
ParsedArguments parse(std::vector<std::u16string_view> arguments) { return parseSupportArguments(arguments); }

TEST(SupportArguments, CollectsWithDefaultsAndOptions) {
    const ParsedArguments none = parse({});
    ASSERT_TRUE(none.ok);
    EXPECT_FALSE(none.replay);
    EXPECT_TRUE(none.collect.out.empty());
    EXPECT_FALSE(none.collect.keepSerials);
    EXPECT_EQ(none.collect.partSeconds, kDefaultPartSeconds);

    const ParsedArguments all =
        parse({u"--out", u"C:\\bundles", u"--dumps", u"D:\\dumps", u"--keep-serials", u"--time-limit", u"15"});
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(all.collect.out, u"C:\\bundles");
    EXPECT_EQ(all.collect.dumps, u"D:\\dumps");
    EXPECT_TRUE(all.collect.keepSerials);
    EXPECT_EQ(all.collect.partSeconds, 15u);
}

TEST(SupportArguments, ReplayTakesABundleAFolderAndASimulator) {
    const ParsedArguments parsed = parse({u"--replay", u"b.zip", u"out", u"--simulator", u"sim\\ORVIZIL_CAM.dll"});
    ASSERT_TRUE(parsed.ok);
    // Must hold before the lines below reach through replay, which is unset when the arguments ask
    // for a collection.
    ASSERT_TRUE(parsed.replay);
    EXPECT_EQ(parsed.replay->bundle, u"b.zip");
    EXPECT_EQ(parsed.replay->folder, u"out");
    EXPECT_EQ(parsed.replay->simulator, u"sim\\ORVIZIL_CAM.dll");
}

TEST(SupportArguments, RefusesWithAReason) {
    struct Case {
        std::vector<std::u16string_view> arguments;
        std::u16string error;
    };
    // 0 and 3601 lie just outside the accepted range, and "1s" shows that a number with anything
    // after it is refused. A missing value and an empty one get different messages. With
    // --simulator before --replay, the message is about --simulator, the first argument out of
    // place.
    const std::vector<Case> cases{
        {{u"--out"}, u"--out needs a value"},
        {{u"--out", u""}, u"--out needs a folder"},
        {{u"--time-limit", u"0"}, u"--time-limit needs a number of seconds from 1 to 3600, not \"0\""},
        {{u"--time-limit", u"3601"}, u"--time-limit needs a number of seconds from 1 to 3600, not \"3601\""},
        {{u"--time-limit", u"1s"}, u"--time-limit needs a number of seconds from 1 to 3600, not \"1s\""},
        {{u"--verbose"}, u"unknown argument --verbose"},
        {{u"--keep-serials", u"--replay", u"b.zip", u"f"}, u"--replay comes first, with its bundle and folder"},
        {{u"--simulator", u"s.dll", u"--replay", u"b.zip", u"f"},
         u"--simulator belongs to a replay: --replay BUNDLE FOLDER --simulator FILE"},
        {{u"--replay", u"b.zip"}, u"--replay needs a bundle and a folder"},
        {{u"--replay", u"b.zip", u"f", u"g"}, u"--replay needs a bundle and a folder"},
        {{u"--replay", u"b.zip", u"f", u"--keep-serials"}, u"--replay takes no --keep-serials"},
        {{u"--replay", u"b.zip", u"f", u"--simulator"}, u"--simulator needs a file"},
        {{u"--replay", u"", u"f"}, u"--replay needs a bundle and a folder, not an empty name"},
    };
    for (const Case& test : cases) {
        const ParsedArguments parsed = parse(test.arguments);
        // EXPECT rather than ASSERT, so one wrong case does not keep the later ones from running.
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, test.error);
    }
}

}  // namespace
}  // namespace camsub::support
