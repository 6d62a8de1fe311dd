#pragma once

// Each crash kind of a scenario's "fault crash EXPORT KIND", made for real
// inside this DLL.

#include "scenario/crash_kind.h"

namespace camlib {

using camsub::scenario::CrashKind;

// Does not return, except for a kind that fails to crash the host.
void crash(CrashKind kind);

}  // namespace camlib
