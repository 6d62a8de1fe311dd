#pragma once

// The exception codes the project names, as the system raises them and a
// crashed process ends with, and the kinds of memory access an access
// violation reports.

#include <cstdint>

namespace camsub::fault {

inline constexpr std::uint32_t kAccessViolation = 0xC0000005u;
inline constexpr std::uint32_t kStackOverflow = 0xC00000FDu;
inline constexpr std::uint32_t kIllegalInstruction = 0xC000001Du;
inline constexpr std::uint32_t kIntegerDivideByZero = 0xC0000094u;
inline constexpr std::uint32_t kBreakpoint = 0x80000003u;

// An access violation's first parameter.
inline constexpr std::uint64_t kReadAccess = 0;
inline constexpr std::uint64_t kWriteAccess = 1;
inline constexpr std::uint64_t kExecuteAccess = 8;

}  // namespace camsub::fault
