// The floor of -c3 in the start-up benchmark: a process that loads the window
// system from the system folder, as the subprogram does, and walks the
// top-level windows, built with the product's toolchain and flags.
#include <windows.h>

#include "winapi/system_function.h"

namespace {

BOOL CALLBACK visitWindow(HWND, LPARAM) { return TRUE; }

}  // namespace

int wmain() {
    const camsub::winapi::ScopedModule user32 = camsub::winapi::loadSystemLibrary(L"user32.dll");
    const auto enumWindows = CAMSUB_SYSTEM_FUNCTION(user32.get(), EnumWindows);
    if (enumWindows == nullptr) return 1;
    enumWindows(visitWindow, 0);
    return 0;
}
