// A child that does what a faulty camera library would make the subprogram do,
// to show that the parent survives it: "hang" never ends, "crash" ends by an
// access violation. Each first prints a line, so a test can see that output
// written before the fault still reaches the parent. Other arguments (the
// "-s NAME" the parent adds) are ignored.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const wchar_t* fault = argc > 1 ? argv[1] : L"";
    if (std::wcscmp(fault, L"hang") == 0) {
        std::fputs("hanging\n", stdout);
        std::fflush(stdout);
        for (;;) ::Sleep(INFINITE);
    }
    if (std::wcscmp(fault, L"crash") == 0) {
        std::fputs("crashing\n", stdout);
        std::fflush(stdout);
        ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    }
    std::fputs("usage: camsub-e2e-misbehaving-child hang|crash\n", stderr);
    return 3;
}
