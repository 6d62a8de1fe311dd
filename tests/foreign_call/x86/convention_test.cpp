// On x86 the foreign calls leave the caller's stack pointer and callee-saved
// registers as they were, for cdecl and stdcall callees alike, where a direct
// call through the other convention's pointer shifts the stack pointer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foreign_call/foreign_call.h"
#include "foreign_call/x86_thunks.h"
#include "test_callees.h"

namespace camsub::foreign_call::test {
namespace {

struct CallProbe {
    std::int32_t stackShift;  // bytes; 0 when caller and callee agree on who removes the arguments
    std::uint32_t ebx;
    std::uint32_t esi;
    std::uint32_t edi;
    std::uint32_t ebp;
    std::int32_t eax;
};

extern "C" void camsub_test_probe_call(ExportAddress target, const std::uint32_t* words, std::uint32_t wordCount,
                                       std::uint32_t cleanupWords, CallProbe* probe);
extern "C" std::int32_t camsub_test_cdecl_call_misalignment();
extern "C" __attribute__((stdcall)) std::int32_t camsub_test_stdcall_call_misalignment(std::int32_t);

// The values call_probe.S puts into the callee-saved registers.
constexpr std::uint32_t kEbx = 0x0B0B0B0B;
constexpr std::uint32_t kEsi = 0x5E5E5E5E;
constexpr std::uint32_t kEdi = 0xD1D1D1D1;
constexpr std::uint32_t kEbp = 0xBEBEBEBE;

std::uint32_t word(const void* pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}
std::uint32_t word(ExportAddress function) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(function));
}

// A call made as a cdecl caller does it: the caller removes what it pushed.
CallProbe probeCdeclCall(ExportAddress target, const std::vector<std::uint32_t>& words) {
    CallProbe probe{};
    camsub_test_probe_call(target, words.data(), static_cast<std::uint32_t>(words.size()),
                           static_cast<std::uint32_t>(words.size()), &probe);
    return probe;
}

void expectCallerIntact(const CallProbe& probe) {
    EXPECT_EQ(probe.stackShift, 0);
    EXPECT_EQ(probe.ebx, kEbx);
    EXPECT_EQ(probe.esi, kEsi);
    EXPECT_EQ(probe.edi, kEdi);
    EXPECT_EQ(probe.ebp, kEbp);
}

class ForeignCallOnX86Test : public ::testing::TestWithParam<CalleeSet> {
protected:
    void SetUp() override { lastCall = {}; }
};

// Each call is probed at both levels: the C++ function the product calls, and
// the thunk on its own, whose register use no compiled wrapper may hide.
TEST_P(ForeignCallOnX86Test, Int32CallLeavesStackPointerAndCalleeSavedRegisters) {
    for (const ExportAddress entry : {exportAddress(&callWithInt32), exportAddress(&camsub_x86_call_with_word)}) {
        SCOPED_TRACE(entry == exportAddress(&callWithInt32) ? "callWithInt32" : "thunk");
        const CallProbe probe = probeCdeclCall(entry, {word(GetParam().withInt32), 0x80000001u});
        expectCallerIntact(probe);
        EXPECT_EQ(probe.eax, 0x7FFFFFFE);
        EXPECT_EQ(lastCall.int32Argument, static_cast<std::int32_t>(0x80000001u));
    }
}

TEST_P(ForeignCallOnX86Test, PointerCallLeavesStackPointerAndCalleeSavedRegisters) {
    for (const ExportAddress entry : {exportAddress(&callWithPointer), exportAddress(&camsub_x86_call_with_word)}) {
        SCOPED_TRACE(entry == exportAddress(&callWithPointer) ? "callWithPointer" : "thunk");
        const void* records = nullptr;
        const CallProbe probe = probeCdeclCall(entry, {word(GetParam().withPointer), word(&records)});
        expectCallerIntact(probe);
        EXPECT_EQ(probe.eax, kRecordCount);
        EXPECT_EQ(records, static_cast<const void*>(kRecords));
    }
}

TEST_P(ForeignCallOnX86Test, NoArgumentCallLeavesStackPointerAndCalleeSavedRegisters) {
    for (const ExportAddress entry : {exportAddress(&callWithNothing), exportAddress(&camsub_x86_call_with_nothing)}) {
        SCOPED_TRACE(entry == exportAddress(&callWithNothing) ? "callWithNothing" : "thunk");
        const int callsBefore = lastCall.calls;
        const CallProbe probe = probeCdeclCall(entry, {word(GetParam().withNothing)});
        expectCallerIntact(probe);
        EXPECT_EQ(probe.eax, kNothingAnswer);
        EXPECT_EQ(lastCall.calls, callsBefore + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryConvention, ForeignCallOnX86Test, ::testing::ValuesIn(calleesOfThisTarget()),
                         [](const ::testing::TestParamInfo<CalleeSet>& info) { return info.param.convention; });

TEST(ForeignCallOnX86, CallsOnA16ByteAlignedStackInBothConventions) {
    EXPECT_EQ(callWithNothing(exportAddress(&camsub_test_cdecl_call_misalignment)), 0);
    EXPECT_EQ(callWithInt32(exportAddress(&camsub_test_stdcall_call_misalignment), 7), 0);
}

// What the foreign calls guard against: a direct call through a pointer of the
// other convention. The stdcall callee removes its argument and the cdecl
// caller removes it again; a cdecl callee leaves its argument to a stdcall
// caller that never removes it. Without arguments the two conventions agree.
TEST(ForeignCallOnX86, DirectCallThroughTheWrongConventionShiftsTheStackPointer) {
    const CalleeSet cdecl = cdeclCallees();
    const CalleeSet stdcall = calleesOfThisTarget().at(1);
    ASSERT_EQ(stdcall.convention, "stdcall");
    struct Case {
        const char* what;
        ExportAddress callee;
        std::vector<std::uint32_t> words;
        bool callerRemovesArguments;
        std::int32_t expectedShift;
    };
    const Case cases[] = {
        {"cdecl callee, cdecl caller", cdecl.withInt32, {5}, true, 0},
        {"stdcall callee, stdcall caller", stdcall.withInt32, {5}, false, 0},
        {"stdcall callee, cdecl caller", stdcall.withInt32, {5}, true, 4},
        {"cdecl callee, stdcall caller", cdecl.withInt32, {5}, false, -4},
        {"stdcall callee without arguments, cdecl caller", stdcall.withNothing, {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallProbe probe{};
        camsub_test_probe_call(c.callee, c.words.data(), static_cast<std::uint32_t>(c.words.size()),
                               c.callerRemovesArguments ? static_cast<std::uint32_t>(c.words.size()) : 0, &probe);
        EXPECT_EQ(probe.stackShift, c.expectedShift);
        EXPECT_EQ(probe.ebx, kEbx);
    }
}

}  // namespace
}  // namespace camsub::foreign_call::test
