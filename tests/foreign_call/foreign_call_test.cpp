// Arguments and answers pass whole through the foreign calls, for callees of
// every calling convention the target has.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "foreign_call/foreign_call.h"
#include "test_callees.h"

namespace camsub::foreign_call::test {
namespace {

class ForeignCallTest : public ::testing::TestWithParam<CalleeSet> {
protected:
    // The callees share one global record, so it is cleared before each test; the tests that
    // expect exactly one call depend on it.
    void SetUp() override { lastCall = {}; }
};

TEST_P(ForeignCallTest, Int32ArgumentArrivesAndAnswerComesBackWhole) {
    // The two limits swap under ~, the maximum coming back as the minimum, and 9 comes back as
    // -10, so a lost or altered bit shows.
    const std::int32_t arguments[] = {
        0, 1, -1, 9, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 0x5AA5C33C};
    for (const std::int32_t argument : arguments) {
        SCOPED_TRACE(argument);
        // SetUp runs once per test, not per argument, so the count keeps growing through the loop.
        const int callsBefore = lastCall.calls;
        EXPECT_EQ(callWithInt32(GetParam().withInt32, argument), ~argument);
        EXPECT_EQ(lastCall.int32Argument, argument);
        EXPECT_EQ(lastCall.calls, callsBefore + 1);
    }
}

TEST_P(ForeignCallTest, PointerArgumentArrivesAndTheCalleeWritesThroughIt) {
    void* records = nullptr;
    EXPECT_EQ(callWithPointer(GetParam().withPointer, &records), kRecordCount);
    EXPECT_EQ(lastCall.pointerArgument, static_cast<void*>(&records));
    EXPECT_EQ(records, static_cast<void*>(kRecords));
    EXPECT_EQ(lastCall.calls, 1);
}

TEST_P(ForeignCallTest, NoArgumentAnswerComesBackWhole) {
    EXPECT_EQ(callWithNothing(GetParam().withNothing), kNothingAnswer);
    EXPECT_EQ(lastCall.calls, 1);
}

// The convention becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryConvention, ForeignCallTest, ::testing::ValuesIn(calleesOfThisTarget()),
                         [](const ::testing::TestParamInfo<CalleeSet>& info) { return info.param.convention; });

}  // namespace
}  // namespace camsub::foreign_call::test
