/*
 * A camera library whose load never ends (FIXTURE_LOAD_HANGS) or ends the
 * process through the C run-time's abort (FIXTURE_LOAD_ABORTS): its DllMain
 * does so before LoadLibrary returns, so no export is ever reached.
 */
#include <windows.h>

#include <stdlib.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
#if defined(FIXTURE_LOAD_HANGS)
        for (;;) Sleep(INFINITE);
#elif defined(FIXTURE_LOAD_ABORTS)
        abort();
#endif
    }
    return TRUE;
}
