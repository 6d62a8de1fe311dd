/*
 * One constant table ties each crash kind to its scenario name and to the exception code and
 * access it ends with, and the four functions are linear scans of that table. A kind added to the
 * enumeration needs a row here: without one its name comes back empty and no lookup yields it.
 */
#include "scenario/crash_kind.h"

#include "fault/exception_codes.h"

namespace camsub::scenario {
namespace {

struct NamedKind {
    CrashKind kind;
    std::string_view name;
    std::uint32_t code;  // 0: none of its own
    std::optional<std::uint64_t> access;
};

constexpr NamedKind kKinds[] = {
    {CrashKind::AccessViolation, "access-violation", fault::kAccessViolation, fault::kWriteAccess},
    {CrashKind::ReadViolation, "read-violation", fault::kAccessViolation, fault::kReadAccess},
    {CrashKind::ExecuteViolation, "execute-violation", fault::kAccessViolation, fault::kExecuteAccess},
    {CrashKind::StackOverflow, "stack-overflow", fault::kStackOverflow, std::nullopt},
    {CrashKind::IllegalInstruction, "illegal-instruction", fault::kIllegalInstruction, std::nullopt},
    {CrashKind::DivideByZero, "divide-by-zero", fault::kIntegerDivideByZero, std::nullopt},
    {CrashKind::Breakpoint, "breakpoint", fault::kBreakpoint, std::nullopt},
    {CrashKind::CppException, "cpp-exception", 0, std::nullopt},
};

}  // namespace

std::string_view crashKindName(CrashKind kind) {
    for (const NamedKind& named : kKinds) {
        if (named.kind == kind) return named.name;
    }
    return {};
}

std::optional<CrashKind> crashKindNamed(std::string_view name) {
    for (const NamedKind& named : kKinds) {
        if (named.name == name) return named.kind;
    }
    return std::nullopt;
}

std::string crashKindNames() {
    std::string names;
    for (const NamedKind& named : kKinds) names += (names.empty() ? "" : ", ") + std::string(named.name);
    return names;
}

std::optional<CrashKind> crashKindFor(std::uint32_t code, std::optional<std::uint64_t> access) {
    for (const NamedKind& named : kKinds) {
        // A row without an access matches on the code alone. One with an access needs that very
        // value, so an access violation whose access is not given matches no row. The test for 0
        // keeps the C++ exception's row from answering code 0.
        if (named.code != 0 && named.code == code && (!named.access || named.access == access)) return named.kind;
    }
    return std::nullopt;
}

}  // namespace camsub::scenario
