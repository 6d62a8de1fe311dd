// camsub-hold-desktop.exe: holds one hidden top-level window, without the main
// application's marker, until its standard input closes. Wine winds its
// desktop process down once no process has a window, and the next process
// that loads the window system then waits seconds for a new one; on Windows,
// and beside the real GUI parent, a desktop is always up. Says "ready" on its
// standard output once the window exists.

#include <windows.h>

#include "winapi/scoped_handle.h"

namespace {

constexpr wchar_t kWindowClass[] = L"camsubDesktopHolder";

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Reads standard input to its end (or to its absence), then closes the window.
DWORD WINAPI closeAtEndOfInput(void* window) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    char buffer[256];
    DWORD read = 0;
    while (::ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    ::PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
    return 0;
}

void sayReady() {
    static constexpr char kReady[] = "ready\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), kReady, sizeof kReady - 1, &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (::RegisterClassExW(&windowClass) == 0) return 1;
    // Never shown: it only has to exist.
    const HWND window = ::CreateWindowExW(0, kWindowClass, L"camsub desktop holder", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0,
                                          nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;

    const camsub::winapi::ScopedKernelHandle watcher(::CreateThread(nullptr, 0, closeAtEndOfInput, window, 0, nullptr));
    if (!watcher.valid()) {
        ::DestroyWindow(window);
        return 1;
    }
    sayReady();

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
