#include "test_callees.h"

namespace camsub::foreign_call::test {

namespace {

// As a camera library built with __stdcall exports them: the callee removes
// its arguments (ret 4).
__attribute__((stdcall)) std::int32_t stdcallWithInt32(std::int32_t argument) {
    ++lastCall.calls;
    lastCall.int32Argument = argument;
    return ~argument;
}

__attribute__((stdcall)) std::int32_t stdcallWithPointer(void** argument) {
    ++lastCall.calls;
    lastCall.pointerArgument = argument;
    *argument = kRecords;
    return kRecordCount;
}

__attribute__((stdcall)) std::int32_t stdcallWithNothing() {
    ++lastCall.calls;
    return kNothingAnswer;
}

}  // namespace

std::vector<CalleeSet> calleesOfThisTarget() {
    return {cdeclCallees(),
            {"stdcall", exportAddress(&stdcallWithInt32), exportAddress(&stdcallWithPointer),
             exportAddress(&stdcallWithNothing)}};
}

}  // namespace camsub::foreign_call::test
