/*
 * Pins down the parser of the recorder's command line, which takes both a person's options and the
 * arguments written for a worker. Options are checked for their defaults, their values and the
 * exact text of each refusal. Worker tasks make a round trip: workerArguments turns a task into
 * strings, parseRecordArguments reads them back, and the compared fields must come out as they
 * went in.
 */
#include "record/record_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace camsub::record {
namespace {

// The views point into literals or into strings the caller keeps; only the vector of views is gone
// when this returns.
ParsedArguments parse(std::vector<std::u16string_view> arguments) { return parseRecordArguments(arguments); }

TEST(RecordArgumentsTest, OptionsAreReadWithTheirValues) {
    const ParsedArguments none = parse({});
    ASSERT_TRUE(none.ok);
    // Empty stands for no --out at all, which is unambiguous because an empty file name is refused
    // below.
    EXPECT_EQ(none.arguments.out, u"");
    EXPECT_FALSE(none.arguments.force);
    EXPECT_FALSE(none.arguments.devices.has_value());
    EXPECT_EQ(none.arguments.timeoutMs, 10000u);
    EXPECT_FALSE(none.worker.has_value());

    const ParsedArguments all = parse({u"--out", u"C:\\a b\\x.scenario", u"--force", u"--devices", u"0",
                                       u"--mask-serials", u"--timeout-ms", u"250", u"--max-polls", u"7"});
    ASSERT_TRUE(all.ok) << std::string(all.error.begin(), all.error.end());
    EXPECT_EQ(all.arguments.out, u"C:\\a b\\x.scenario");
    EXPECT_TRUE(all.arguments.force);
    // Zero is a real value here, distinct from the empty optional above, which means the option
    // was not given.
    EXPECT_EQ(all.arguments.devices, 0);
    EXPECT_TRUE(all.arguments.maskSerials);
    EXPECT_EQ(all.arguments.timeoutMs, 250u);
    EXPECT_EQ(all.arguments.maxPolls, 7);
}

TEST(RecordArgumentsTest, WrongArgumentsAreRefusedWithTheReason) {
    // The small numbers sit just outside their ranges: 11 above 10, 0 below 1. 99999999999 does
    // not fit in 32 bits and must be quoted back whole, not wrapped into the range. Worker tasks
    // get one common text, be it for a function name that is not accepted, a device above 9 or a
    // poll count of 0.
    const struct {
        std::vector<std::u16string_view> arguments;
        std::u16string error;
    } cases[] = {
        {{u"--devices", u"11"}, u"--devices needs a number from 0 to 10, not \"11\""},
        {{u"--devices", u"-1"}, u"--devices needs a number from 0 to 10, not \"-1\""},
        {{u"--timeout-ms", u"0"}, u"--timeout-ms needs a number from 1 to 3600000, not \"0\""},
        {{u"--max-polls", u"99999999999"}, u"--max-polls needs a number from 1 to 100000, not \"99999999999\""},
        {{u"--out"}, u"--out needs a value"},
        {{u"--out", u""}, u"--out needs a file name"},
        {{u"--record"}, u"unknown argument --record"},
        {{u"file.scenario"}, u"unknown argument file.scenario"},
        {{u"--worker", u"call", u"1", u"DeleteFileW"}, u"a worker's arguments are wrong"},
        {{u"--worker", u"call", u"10", u"ORVI_IsUSB30"}, u"a worker's arguments are wrong"},
        {{u"--worker", u"list", u"0"}, u"a worker's arguments are wrong"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.error.begin(), c.error.end()));
        const ParsedArguments parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(RecordArgumentsTest, WorkerTasksSurviveTheirCommandLine) {
    WorkerTask list;
    list.list = true;
    list.maxPolls = 300;
    WorkerTask calls;
    calls.device = 9;
    calls.calls = {"ORVI_IsUSB30", "ORVI_GetPType"};
    for (const WorkerTask& task : {list, calls}) {
        // Kept in a variable because the views passed to parse point into these strings.
        const std::vector<std::u16string> arguments = workerArguments(task);
        const ParsedArguments parsed = parse(std::vector<std::u16string_view>(arguments.begin(), arguments.end()));
        ASSERT_TRUE(parsed.ok);
        ASSERT_TRUE(parsed.worker.has_value());
        EXPECT_EQ(parsed.worker->list, task.list);
        EXPECT_EQ(parsed.worker->maxPolls, task.maxPolls);
        EXPECT_EQ(parsed.worker->device, task.device);
        EXPECT_EQ(parsed.worker->calls, task.calls);
    }
}

TEST(RecordArgumentsTest, AWorkersProtocolPipeSurvivesItsCommandLine) {
    WorkerTask list;
    list.list = true;
    list.maxPolls = 2;
    // The largest 32-bit unsigned value; reading it through a signed 32-bit type would lose it.
    list.protocolPipe = 4294967295u;
    WorkerTask calls;
    calls.calls = {"ORVI_IsCameraReady"};
    calls.protocolPipe = 12;
    for (const WorkerTask& task : {list, calls}) {
        const std::vector<std::u16string> arguments = workerArguments(task);
        const ParsedArguments parsed = parse(std::vector<std::u16string_view>(arguments.begin(), arguments.end()));
        ASSERT_TRUE(parsed.ok);
        ASSERT_TRUE(parsed.worker.has_value());
        EXPECT_EQ(parsed.worker->protocolPipe, task.protocolPipe);
        EXPECT_EQ(parsed.worker->calls, task.calls);
    }
    // The list task behind the pipe has its usual form, so the pipe's value alone causes the
    // refusal.
    for (const std::u16string_view pipe : {u"0", u"x", u""}) {
        const ParsedArguments parsed = parse({u"--worker", u"--protocol", pipe, u"list", u"2"});
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, u"a worker's arguments are wrong");
    }
}

}  // namespace
}  // namespace camsub::record
