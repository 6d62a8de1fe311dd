/*
 * Checks how the subprogram's arguments become RunOptions, together with the console line written
 * for each block name. A table gives the arguments and all expected results; each case runs
 * against a fresh fake platform, whose console collects the output. The parser looks at every
 * argument after the program name, even one that was just taken as the value of -p or -s, and
 * where an option is repeated the last accepted one counts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/console_writers.h"
#include "driver/parse_options.h"
#include "platform/fake/fake_platform.h"

namespace camsub {
namespace {

struct ParseCase {
    const char* name;
    std::vector<std::u16string_view> arguments;  // after the program name
    std::int32_t command;
    std::int32_t device;
    std::int32_t restart;
    // An empty optional means that no value was taken, which is not the same as an empty text.
    std::optional<std::u16string> relaunch;
    std::optional<std::u16string> block;
    std::string output;
};

TEST(ParseOptions, FollowsTheOptionTable) {
    // A number is taken only if exactly one unit follows the letter. So -d12 leaves an earlier 5
    // alone, while -dx replaces it with 0, as does a full-width digit, which is also a single
    // unit. Text after -s does not matter: the name is the next argument, and without one the
    // option has no effect.
    const ParseCase cases[] = {
        // clang-format off
        {"dash options", {u"-d3", u"-c1", u"-s", u"NAME"}, 1, 3, 0, {}, u"NAME", "Opening shared memory: NAME\n"},
        {"slash and upper case", {u"/D3", u"/C1", u"/S", u"NAME"}, 1, 3, 0, {}, u"NAME",
         "Opening shared memory: NAME\n"},
        {"two digits are not taken", {u"-d12"}, 0, 0, 0, {}, {}, ""},
        {"two digits keep the earlier value", {u"-d5", u"-d12"}, 0, 5, 0, {}, {}, ""},
        {"a non-digit reads as zero", {u"-d5", u"-dx"}, 0, 0, 0, {}, {}, ""},
        {"seven", {u"-d7"}, 0, 7, 0, {}, {}, ""},
        {"letter alone is not taken", {u"-c"}, 0, 0, 0, {}, {}, ""},
        {"no prefix", {u"d3", u"c1"}, 0, 0, 0, {}, {}, ""},
        {"other prefix", {u"+d3", u"\\c1"}, 0, 0, 0, {}, {}, ""},
        {"restart count", {u"-r4", u"/R7"}, 0, 0, 7, {}, {}, ""},
        {"-s as the last argument", {u"-sNAME"}, 0, 0, 0, {}, {}, ""},
        {"-s with text after the letter", {u"-sNAME", u"OTHER"}, 0, 0, 0, {}, u"OTHER",
         "Opening shared memory: OTHER\n"},
        {"-shared", {u"-shared", u"OTHER"}, 0, 0, 0, {}, u"OTHER", "Opening shared memory: OTHER\n"},
        {"-s twice, the last wins", {u"-s", u"A", u"-s", u"B"}, 0, 0, 0, {}, u"B",
         "Opening shared memory: A\nOpening shared memory: B\n"},
        {"the value of -p is examined too", {u"-p", u"-c3"}, 3, 0, 0, u"-c3", {}, ""},
        {"the value of -s is examined too", {u"-s", u"-d4"}, 0, 4, 0, {}, u"-d4", "Opening shared memory: -d4\n"},
        {"-p as the last argument", {u"-c4", u"-p"}, 4, 0, 0, {}, {}, ""},
        {"-p takes its value whole", {u"-P", u"a /rb2 b"}, 0, 0, 0, u"a /rb2 b", {}, ""},
        {"empty argument", {u"", u"-", u"/"}, 0, 0, 0, {}, {}, ""},
        {"non-ASCII block name", {u"-s", u"Local\\カメラ"}, 0, 0, 0, {}, u"Local\\カメラ",
         "Opening shared memory: Local\\カメラ\n"},
        {"full-width digit reads as zero", {u"-c5", u"-c５"}, 0, 0, 0, {}, {}, ""},
        {"unknown options are ignored", {u"-x", u"-c2", u"/zz"}, 2, 0, 0, {}, {}, ""},
        // clang-format on
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case because the console's output accumulates.
        platform::fake::FakePlatform fake;
        ConsoleWriters console(fake.console);
        // Fills the place of the program name, which the parser skips; without it the first option
        // of each case would be lost.
        std::vector<std::u16string_view> arguments{u"orviZILCAMSub.exe"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunOptions options = parseOptions(arguments, console);
        EXPECT_EQ(options.commandNumber, c.command);
        EXPECT_EQ(options.deviceNumber, c.device);
        EXPECT_EQ(options.restartCount, c.restart);
        EXPECT_EQ(options.relaunchArguments, c.relaunch);
        EXPECT_EQ(options.blockName, c.block);
        // Named mode depends on a block name having been taken, not on -s merely being present.
        EXPECT_EQ(options.namedMode(), c.block.has_value());
        EXPECT_EQ(fake.console.output, c.output);
    }
}

TEST(ParseOptions, NeverLooksAtTheProgramName) {
    platform::fake::FakePlatform fake;
    ConsoleWriters console(fake.console);
    // The option stands where the program name belongs, so the command must stay 0.
    const std::vector<std::u16string_view> arguments{u"-c3"};
    EXPECT_EQ(parseOptions(arguments, console).commandNumber, 0);
}

}  // namespace
}  // namespace camsub
