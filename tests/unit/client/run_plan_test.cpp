// A caller's request, checked before anything runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/run_plan.h"

namespace camsub::client {
namespace {

// Checks planRun, which turns a request into either a plan or a refusal text, and argumentsFor,
// which turns a plan and a block name into the subprogram's arguments. The tests start from an
// empty request, set a few fields and compare the result. The block's name enters only in the
// second step, so a plan can be made without one. The array here stands outside the tests so that
// a lambda without captures can point a request at it.
const char* const kNullArgument[] = {"-c1", nullptr};

// Every field is zero or null, cbSize too: planRun does not ask for the size.
CamsubClientRequest defaults() {
    CamsubClientRequest request{};
    return request;
}

TEST(PlanRun, BuildsTheSubprogramsOptions) {
    // With a relaunch text, even an empty one, -p and the text come first and the restart count
    // follows the command, also when it is 0. The case with a null text has neither.
    const struct {
        const char* name;
        int command, device, restartCount;
        const char* relaunchText;
        // One element for each argument, still unquoted: the text with quotes and a final
        // backslash comes through as it is.
        std::vector<std::u16string> arguments;
    } cases[] = {
        // clang-format off
        {"command 5 on device 2", 5, 2, 0, nullptr, {u"-d2", u"-c5", u"-s", u"B"}},
        {"command 4 with relaunch text and count", 4, 0, 3, "a \"b\" c:\\x\\", {u"-p", u"a \"b\" c:\\x\\", u"-d0", u"-c4", u"-r3", u"-s", u"B"}},
        {"an empty relaunch text is passed", 4, 0, 0, "", {u"-p", u"", u"-d0", u"-c4", u"-r0", u"-s", u"B"}},
        {"UTF-8 relaunch text", 4, 9, 9, "\xE8\xB5\xB7 \xF0\x9F\x93\xB7", {u"-p", u"\u8D77 \U0001F4F7", u"-d9", u"-c4", u"-r9", u"-s", u"B"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CamsubClientRequest request = defaults();
        request.command = c.command;
        request.device = c.device;
        request.restartCount = c.restartCount;
        request.relaunchText = c.relaunchText;
        const PlanOrRefusal planned = planRun(request);
        ASSERT_TRUE(planned.plan) << planned.refusal;
        EXPECT_EQ(argumentsFor(*planned.plan, u"B"), c.arguments);
        // The request named no block and no path, so the plan has neither; the B above was only
        // handed to argumentsFor.
        EXPECT_FALSE(planned.plan->blockName);
        EXPECT_FALSE(planned.plan->subprogram);
    }
}

TEST(PlanRun, RefusesWhatCannotRun) {
    // 0xC3 opens a sequence of two bytes, and the bracket cannot be its second.
    const char* const badUtf8 = "\xC3(";
    const struct {
        const char* name;
        void (*change)(CamsubClientRequest&);
        // Compared whole, so a value in the text must be the one given. Arguments are counted from
        // 0: the null one in the table is the second, named argument 1.
        std::string refusal;
    } cases[] = {
        // clang-format off
        {"command above 9", [](CamsubClientRequest& r) { r.command = 10; }, "the command must be 0 to 9, not 10"},
        {"negative device", [](CamsubClientRequest& r) { r.device = -1; }, "the device must be 0 to 9, not -1"},
        {"restart count above 9", [](CamsubClientRequest& r) { r.restartCount = 12; }, "the restart count must be 0 to 9, not 12"},
        {"block name not UTF-8", [](CamsubClientRequest& r) { r.blockName = "\xFF"; }, "the block name is not valid UTF-8"},
        {"empty block name", [](CamsubClientRequest& r) { r.blockName = ""; }, "the block name is empty"},
        {"empty path", [](CamsubClientRequest& r) { r.subprogramPath = ""; }, "the subprogram's path is empty"},
        {"caller's block without a name", [](CamsubClientRequest& r) { r.flags = CAMSUB_CLIENT_CALLER_BLOCK; },
         "a block the caller made needs its name"},
        {"unknown flag", [](CamsubClientRequest& r) { r.flags = 4; }, "unknown flags"},
        {"count without arguments", [](CamsubClientRequest& r) { r.argumentCount = 2; },
         "argumentCount without arguments (null pointer)"},
        {"null argument", [](CamsubClientRequest& r) { r.arguments = kNullArgument, r.argumentCount = 2; }, "argument 1 is null"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CamsubClientRequest request = defaults();
        c.change(request);
        const PlanOrRefusal planned = planRun(request);
        // A refusal comes without a plan, so a caller can test the plan alone.
        EXPECT_FALSE(planned.plan);
        EXPECT_EQ(planned.refusal, c.refusal);
    }
    // Apart from the table, because its plain function pointers cannot capture the local badUtf8.
    CamsubClientRequest request = defaults();
    request.relaunchText = badUtf8;
    EXPECT_EQ(planRun(request).refusal, "the relaunch text is not valid UTF-8");
}

TEST(PlanRun, GivenArgumentsReplaceTheOptions) {
    const char* const arguments[] = {"/D3", "-c9", "x y"};
    CamsubClientRequest request = defaults();
    request.command = 42;  // not looked at when the arguments are given
    request.arguments = arguments;
    request.argumentCount = 3;
    request.blockName = "Local\\mine";
    request.flags = CAMSUB_CLIENT_CALLER_BLOCK;
    const PlanOrRefusal planned = planRun(request);
    ASSERT_TRUE(planned.plan) << planned.refusal;
    // The given arguments stay in their order and form, and only -s with the block's name is
    // added.
    EXPECT_EQ(argumentsFor(*planned.plan, u"Local\\mine"),
              (std::vector<std::u16string>{u"/D3", u"-c9", u"x y", u"-s", u"Local\\mine"}));
    // The name is kept as UTF-16, and the flag is accepted because a name came with it; without
    // one it is refused above.
    EXPECT_EQ(planned.plan->blockName, u"Local\\mine");
    EXPECT_TRUE(planned.plan->callerBlock);
}

TEST(FreshBlockName, NamesTheProcessAndTheSerial) {
    // The process number comes first, then the serial, which keeps apart the blocks of one
    // process.
    EXPECT_EQ(freshBlockName(4242, 7), u"Local\\camsub-client-4242-7");
}

}  // namespace
}  // namespace camsub::client
