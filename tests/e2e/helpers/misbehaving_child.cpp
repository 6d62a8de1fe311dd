// A child that does what a faulty camera library would make the subprogram do,
// to show that the parent survives it: "hang" never ends, "crash" ends by an
// access violation, "flood" writes 8 MiB to standard output and ends,
// "leave-pipe-open" starts a hanging copy of itself that inherits its output
// and ends at once (printing the copy's process id), as a process the camera
// library starts may do. Each first prints a line, so a test can see that
// output written before the fault still reaches the parent. Other arguments
// (the "-s NAME" the parent adds) are ignored.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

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
    if (std::wcscmp(fault, L"flood") == 0) {
        const std::string line(1023, 'x');
        for (int i = 0; i < 8192; ++i) std::printf("%s\n", line.c_str());
        return 0;
    }
    if (std::wcscmp(fault, L"leave-pipe-open") == 0) {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" hang";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &started)) {
            return 4;
        }
        std::printf("left %lu\n", static_cast<unsigned long>(started.dwProcessId));
        std::fflush(stdout);
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
        return 0;
    }
    std::fputs("usage: camsub-e2e-misbehaving-child hang|crash|flood|leave-pipe-open\n", stderr);
    return 3;
}
