#pragma once

// Stand-ins for camera-library exports, one set per calling convention the
// target has: each records what it received, so a test sees that the argument
// arrived whole, and answers with a value whose every bit is checked.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "foreign_call/foreign_call.h"

namespace camsub::foreign_call::test {

struct CalleeSet {
    std::string convention;
    ExportAddress withInt32;    // returns ~argument
    ExportAddress withPointer;  // stores &kRecords through its argument, returns kRecordCount
    ExportAddress withNothing;  // returns kNothingAnswer
};

// Names the set in test names and messages.
inline void PrintTo(const CalleeSet& callees, std::ostream* out) { *out << callees.convention; }

struct LastCall {
    int calls = 0;
    std::int32_t int32Argument = 0;
    void* pointerArgument = nullptr;
};

inline constexpr std::int32_t kRecordCount = 4;
inline constexpr std::int32_t kNothingAnswer = -0x12345679;
extern unsigned char kRecords[];
extern LastCall lastCall;

template <typename Function>
ExportAddress exportAddress(Function function) {
    return reinterpret_cast<ExportAddress>(function);
}

CalleeSet cdeclCallees();
// Every convention the target distinguishes: cdecl alone on x64; cdecl and stdcall on x86.
std::vector<CalleeSet> calleesOfThisTarget();

}  // namespace camsub::foreign_call::test
