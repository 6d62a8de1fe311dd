/*
 * Provides the cdecl callees and the globals that callees of other conventions write to as well: a
 * call counts itself and records its argument in lastCall.
 */
#include "test_callees.h"

namespace camsub::foreign_call::test {

unsigned char kRecords[] = {1, 2, 3, 4};
LastCall lastCall;

namespace {

std::int32_t cdeclWithInt32(std::int32_t argument) {
    ++lastCall.calls;
    lastCall.int32Argument = argument;
    // Flips every bit, so 0 is answered with -1.
    return ~argument;
}

std::int32_t cdeclWithPointer(void** argument) {
    ++lastCall.calls;
    lastCall.pointerArgument = argument;
    *argument = kRecords;
    return kRecordCount;
}

std::int32_t cdeclWithNothing() {
    ++lastCall.calls;
    return kNothingAnswer;
}

}  // namespace

CalleeSet cdeclCallees() {
    return {"cdecl", exportAddress(&cdeclWithInt32), exportAddress(&cdeclWithPointer),
            exportAddress(&cdeclWithNothing)};
}

}  // namespace camsub::foreign_call::test
