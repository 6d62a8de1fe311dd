// The order of the subprogram's arguments, read back by the subprogram's own
// parser: whatever the relaunch text and the block name are, the run gets
// exactly the options asked for, the text and the name whole, and one
// "Opening shared memory" line.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "client/run_plan.h"
#include "client/subprogram_arguments.h"
#include "common/console_writers.h"
#include "driver/parse_options.h"
#include "platform/fake/fake_platform.h"
#include "text/utf8.h"

namespace camsub::client {
namespace {

struct Reading {
    RunOptions options;
    std::string output;
};

Reading parse(const std::vector<std::u16string>& arguments) {
    platform::fake::FakePlatform fake;
    ConsoleWriters console(fake.console);
    std::vector<std::u16string_view> views{u"orviZILCAMSub.exe"};
    views.insert(views.end(), arguments.begin(), arguments.end());
    return {parseOptions(views, console), fake.console.output};
}

// Texts that read as options of every kind, and texts that read as none.
const std::u16string kTexts[] = {
    u"/profile lab",
    u"a \"quoted\" arg",
    u"trailing\\",
    u"日本語 path",
    u"",
    u"-",
    u"/",
    u"-c3",
    u"-C9",
    u"/d7",
    u"-r5",
    u"/R1",
    u"-c",
    u"-c12",
    u"-x",
    u"-p",
    u"/P",
    u"-p x",
    u"-pX",
    u"-s",
    u"/S",
    u"-s x",
    u"-shared",
};
const std::u16string kNames[] = {
    u"Local\\camsub-client-42-1", u"-c3", u"/r7", u"-d9", u"-p", u"/pipe", u"-s", u"/Section",
};

TEST(SubprogramArguments, EveryTextArrivesExactlyAndChangesNothingElse) {
    for (const std::u16string& name : kNames) {
        for (const std::optional<std::u16string>& text : [] {
                 std::vector<std::optional<std::u16string>> texts{std::nullopt};
                 texts.insert(texts.end(), std::begin(kTexts), std::end(kTexts));
                 return texts;
             }()) {
            SCOPED_TRACE("block name \"" + encodeUtf8(name) + "\", relaunch text " +
                         (text ? "\"" + encodeUtf8(*text) + "\"" : std::string("none")));
            if (noOrderFor(text, name)) continue;  // the refused pairs have their own test
            for (const std::int32_t restartCount : {0, 6}) {
                const SubprogramOptions options{2, 4, restartCount, text};
                const Reading read = parse(subprogramArguments(options, name));
                EXPECT_EQ(read.options.deviceNumber, 2);
                EXPECT_EQ(read.options.commandNumber, 4);
                EXPECT_EQ(read.options.restartCount, restartCount);
                EXPECT_EQ(read.options.relaunchArguments, text);
                EXPECT_EQ(read.options.blockName, name);
                EXPECT_EQ(read.output, "Opening shared memory: " + encodeUtf8(name) + "\n");
            }
        }
    }
}

TEST(SubprogramArguments, OrdinaryTextsKeepTheUsualOrder) {
    EXPECT_EQ(subprogramArguments({0, 5, 0, std::nullopt}, u"Local\\b"),
              (std::vector<std::u16string>{u"-d0", u"-c5", u"-s", u"Local\\b"}));
    EXPECT_EQ(subprogramArguments({0, 4, 3, u"a b"}, u"Local\\b"),
              (std::vector<std::u16string>{u"-p", u"a b", u"-d0", u"-c4", u"-r3", u"-s", u"Local\\b"}));
    // It would take the argument after it: it goes last, where it takes nothing.
    EXPECT_EQ(subprogramArguments({0, 4, 0, u"-s x"}, u"Local\\b"),
              (std::vector<std::u16string>{u"-d0", u"-c4", u"-r0", u"-s", u"Local\\b", u"-p", u"-s x"}));
}

bool carries(const std::vector<std::u16string>& arguments, const std::u16string& text, const std::u16string& name) {
    const Reading read = parse(arguments);
    return read.options.deviceNumber == 2 && read.options.commandNumber == 4 && read.options.restartCount == 0 &&
           read.options.relaunchArguments == text && read.options.blockName == name &&
           read.output == "Opening shared memory: " + encodeUtf8(name) + "\n";
}

// A pair is refused exactly when no order of "-p TEXT", "-s NAME", -d, -c
// and -r carries it.
TEST(SubprogramArguments, APairIsRefusedOnlyWhenNoOrderCarriesIt) {
    for (const std::u16string& text : kTexts) {
        for (const std::u16string& name : kNames) {
            SCOPED_TRACE("relaunch text \"" + encodeUtf8(text) + "\", block name \"" + encodeUtf8(name) + "\"");
            std::vector<std::vector<std::u16string>> units{{u"-p", text}, {u"-s", name}, {u"-d2"}, {u"-c4"}, {u"-r0"}};
            std::sort(units.begin(), units.end());
            bool anyOrder = false;
            do {
                std::vector<std::u16string> arguments;
                for (const auto& unit : units) arguments.insert(arguments.end(), unit.begin(), unit.end());
                anyOrder = anyOrder || carries(arguments, text, name);
            } while (std::next_permutation(units.begin(), units.end()));
            EXPECT_EQ(noOrderFor(text, name).has_value(), !anyOrder);
        }
    }
}

TEST(SubprogramArguments, ARequestNoOrderCarriesIsRefusedBeforeAnythingRuns) {
    CamsubClientRequest request{};
    request.command = 4;
    request.relaunchText = "-p x";
    request.blockName = "/Section";
    const PlanOrRefusal planned = planRun(request);
    EXPECT_FALSE(planned.plan);
    EXPECT_EQ(planned.refusal,
              "the relaunch text reads as -p or -s and the block name as -s: the subprogram would take the argument "
              "after either of them, so both would have to be its last argument");
    request.blockName = nullptr;  // a fresh name never reads as an option
    EXPECT_TRUE(planRun(request).plan);
}

}  // namespace
}  // namespace camsub::client
