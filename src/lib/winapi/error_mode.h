#pragma once

// Which of the system's error dialogs a program of the project turns off. A
// dialog waits for a click nobody gives: a program started by another one, or
// loading a library on its behalf, must fail instead.

#include <windows.h>

namespace camsub::winapi {

// A DLL or a file that cannot be found or opened fails the call.
inline constexpr UINT kNoLoadDialogs = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
// A crash ends the process without Windows Error Reporting's dialog.
inline constexpr UINT kNoCrashDialog = SEM_NOGPFAULTERRORBOX;
inline constexpr UINT kNoDialogs = kNoLoadDialogs | kNoCrashDialog;

// The calling thread's error mode for as long as it lives: the process's own,
// which a library shares with the program that loaded it, is left alone.
class ThreadErrorMode {
public:
    explicit ThreadErrorMode(UINT mode) { ::SetThreadErrorMode(mode, &previous_); }
    ~ThreadErrorMode() { ::SetThreadErrorMode(previous_, nullptr); }
    ThreadErrorMode(const ThreadErrorMode&) = delete;
    ThreadErrorMode& operator=(const ThreadErrorMode&) = delete;

private:
    DWORD previous_ = 0;
};

}  // namespace camsub::winapi
