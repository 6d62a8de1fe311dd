#pragma once

// The ways a scenario's "fault crash EXPORT KIND" makes the simulator crash,
// by the name the scenario gives each, and the exception each ends a process with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace camsub::scenario {

enum class CrashKind {
    AccessViolation,     // a write to address 0
    ReadViolation,       // a read of address 0
    ExecuteViolation,    // a jump into memory that holds no code
    StackOverflow,       // recursion without end
    IllegalInstruction,  // ud2
    DivideByZero,        // an integer division by 0
    Breakpoint,          // int3
    CppException,        // a C++ exception thrown out of the export
};

// What a crash without a kind is.
inline constexpr CrashKind kDefaultCrashKind = CrashKind::AccessViolation;

std::string_view crashKindName(CrashKind kind);
// The kind a scenario names ("read-violation", ...); nullopt for an unknown name.
std::optional<CrashKind> crashKindNamed(std::string_view name);
// Every name, as a scenario error lists them: "access-violation, read-violation, ...".
std::string crashKindNames();

// The kind that ends a process with exception `code`; `access` is an access
// violation's kind of access. Nothing for a code no kind raises (a C++
// exception ends a process in more ways than one).
std::optional<CrashKind> crashKindFor(std::uint32_t code, std::optional<std::uint64_t> access);

}  // namespace camsub::scenario
