#pragma once

// The ways a crash fault makes the simulator crash, each for real, inside
// this DLL: what the scenario's "fault crash EXPORT KIND" asks for.

#include <optional>
#include <string_view>

namespace camlib {

enum class CrashKind {
    AccessViolation,     // a write to address 0 (the default)
    ReadViolation,       // a read of address 0
    ExecuteViolation,    // a jump into the DLL's own data, which is not executable
    StackOverflow,       // recursion without end
    IllegalInstruction,  // ud2
    DivideByZero,        // an integer division by 0
    Breakpoint,          // int3
    CppException,        // a C++ exception thrown out of the export
};

// The kind a scenario names ("read-violation", ...); nullopt for an unknown name.
std::optional<CrashKind> crashKindNamed(std::string_view name);
// The names, as a scenario error lists them.
extern const char* const kCrashKindNames;

// Does not return, except for a kind that fails to crash the host.
void crash(CrashKind kind);

}  // namespace camlib
