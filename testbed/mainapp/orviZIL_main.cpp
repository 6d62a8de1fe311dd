// orviZIL.exe, the stand-in main application: a top-level window that carries
// the marker property the subprogram looks for, a log of what happens to it,
// and, on request, the parent's side of a restart cycle.

#include <windows.h>

#include <optional>
#include <string>

#include "event_log.h"
#include "orvizil/camsub_main_application.h"
#include "mainapp_options.h"
#include "toolkit/program_folder.h"
#include "subprogram_run.h"
#include "toolkit/text_encoding.h"

namespace {

using camsub::mainapp::EventLog;
using camsub::mainapp::MainAppOptions;

constexpr const wchar_t* kMarker = CAMSUB_MAIN_WINDOW_MARKER(L);
constexpr wchar_t kWindowClass[] = L"orviZILStandInWindow";
// The id comes back as wParam of WM_TIMER, where onTimer switches on it. The four ids must differ,
// because SetTimer with an id already in use on the window replaces that timer.
constexpr UINT_PTR kLifetimeTimer = 1;
constexpr UINT_PTR kRestartTimer = 2;
constexpr UINT_PTR kSubprogramWatchTimer = 3;
constexpr UINT_PTR kHangTimer = 4;
// The subprogram is polled at this interval instead of being waited for, so the message loop keeps
// running and the window still answers while the subprogram works.
constexpr UINT kSubprogramWatchMs = 100;

// Lives on wWinMain's stack and is reached from the window procedure through a raw pointer, so it
// has to outlive the window. wWinMain fills it by position, so the order of the members matters.
struct App {
    MainAppOptions options;
    std::filesystem::path folder;
    EventLog log;
    bool minimized = false;
    // Cleared by WM_DESTROY. This flag ends the message loop, since nothing here posts WM_QUIT
    // when the window goes.
    bool running = true;
    // Holds a value from a successful start until the watch timer sees the process end. The watch
    // case in onTimer dereferences it unchecked, so that timer must be killed before this is
    // reset.
    std::optional<camsub::mainapp::SubprogramRun> subprogram;
};

// Starts the subprogram's restart run and watches for its end.
void startWatchedSubprogram(HWND window, App& app) {
    auto run = camsub::mainapp::startSubprogramRun(app.options, app.folder);
    // A failed start is only logged. The restart timer is already killed by then, so there is no
    // second try and the window stays open.
    if (!run) {
        app.log.write(L"subprogram not started: " + camsub::testbed::fromUtf8(run.reason()));
        return;
    }
    app.subprogram = std::move(*run);
    // The command line is read from app.subprogram because run has just been moved from.
    app.log.write(L"subprogram started: " + app.subprogram->commandLine);
    ::SetTimer(window, kSubprogramWatchTimer, kSubprogramWatchMs, nullptr);
}

void onTimer(HWND window, App& app, UINT_PTR timer) {
    switch (timer) {
        // Windows timers repeat until killed, so the one-shot cases kill theirs first.
        // DestroyWindow delivers WM_DESTROY before it returns, so running is already false when
        // the message loop tests it next.
        case kLifetimeTimer:
            ::KillTimer(window, kLifetimeTimer);
            app.log.write(L"time limit reached");
            ::DestroyWindow(window);
            break;
        case kRestartTimer:
            ::KillTimer(window, kRestartTimer);
            startWatchedSubprogram(window, app);
            break;
        case kHangTimer:
            // A main application whose window thread is stuck: it no longer
            // handles a message sent to it, nor the quit request, and only
            // ends when it is terminated.
            app.log.write(L"hanging");
            // Never returns, so control cannot fall through into the next case.
            for (;;) ::Sleep(INFINITE);
        // The wait has a zero time-out and only looks at the process. While it still runs, the
        // break leaves the timer alive for another look about 100 ms later.
        case kSubprogramWatchTimer:
            // Seen only when the subprogram did not end this process.
            if (::WaitForSingleObject(app.subprogram->process.get(), 0) != WAIT_OBJECT_0) break;
            ::KillTimer(window, kSubprogramWatchTimer);
            // Must come before the reset, which destroys the process handle and the block that the
            // description reads.
            app.log.write(L"subprogram ended: " + camsub::mainapp::describeSubprogramEnd(*app.subprogram));
            app.subprogram.reset();
            break;
    }
}

void paint(HWND window, const App& app) {
    PAINTSTRUCT paintStruct;
    // BeginPaint also marks the window's area as drawn. Without it and the matching EndPaint,
    // Windows would keep sending WM_PAINT.
    HDC dc = ::BeginPaint(window, &paintStruct);
    RECT area;
    ::GetClientRect(window, &area);
    const std::wstring text = L"orviZIL ixo stand-in\nprocess " + std::to_wstring(::GetCurrentProcessId()) +
                              L", restart count " + std::to_wstring(app.options.restartCount) + L"\n" +
                              app.options.arguments;
    ::DrawTextW(dc, text.c_str(), -1, &area, DT_CENTER | DT_WORDBREAK);
    ::EndPaint(window, &paintStruct);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* app = reinterpret_cast<App*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // WM_NCCREATE carries the pointer given as the last argument of CreateWindowExW. Storing it in
    // the window lets later messages find the App. The message then runs on to DefWindowProcW,
    // whose result lets creation continue.
    if (message == WM_NCCREATE) {
        app = static_cast<App*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
    }
    // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when no App is stored
    // yet.
    if (app == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) app->minimized = true;
            // SIZE_RESTORED is also sent for an ordinary resize, so the flag is needed to log only
            // a return after minimising. Dragging the border with minimized false logs nothing.
            if (wParam == SIZE_RESTORED && app->minimized) {
                app->minimized = false;
                app->log.write(L"restored");
            }
            break;
        case WM_TIMER: onTimer(window, *app, wParam); return 0;
        case WM_PAINT: paint(window, *app); return 0;
        // Windows expects a window's properties to be removed before it is gone, and this is the
        // last place to do it for the main window.
        case WM_DESTROY:
            ::RemovePropW(window, kMarker);
            app->running = false;
            return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The result of the class registration is not tested here. If it fails, CreateWindowExW fails too,
// and the caller sees a null window. The window is created without WS_VISIBLE, so it stays hidden
// until wWinMain has set the marker and calls ShowWindow.
HWND createMainWindow(HINSTANCE instance, App& app) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A class brush may be given as a system colour index plus one, which keeps index 0 distinct
    // from a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);
    const std::wstring title = L"orviZIL ixo (stand-in) #" + std::to_wstring(app.options.restartCount);
    return ::CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 520,
                             200, nullptr, nullptr, instance, &app);
}

std::wstring currentDirectory() {
    // With no buffer the call returns the size including the terminating null, and with one it
    // returns the length without it. For "C:\app" that is 7, then 6, so the second resize cuts off
    // the null.
    std::wstring buffer(::GetCurrentDirectoryW(0, nullptr), L'\0');
    buffer.resize(::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data()));
    return buffer;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const std::filesystem::path folder = camsub::testbed::programFolder();
    App app{camsub::mainapp::parseMainAppOptions(::GetCommandLineW()),
            folder,
            EventLog(folder / L"orviZIL.log"),
            false,
            true,
            std::nullopt};

    HWND window = createMainWindow(instance, app);
    if (window == nullptr) {
        app.log.write(L"no window: error " + std::to_wstring(::GetLastError()));
        return 1;
    }
    // Either the child or the main window gets the marker, not both. The property's value is 1
    // because GetPropW returns null for a property that is absent.
    if (app.options.markerOnChildWindow) {
        HWND child = ::CreateWindowExW(0, L"STATIC", L"marked child", WS_CHILD | WS_VISIBLE, 10, 120, 200, 24, window,
                                       nullptr, instance, nullptr);
        ::SetPropW(child, kMarker, reinterpret_cast<HANDLE>(1));
    } else {
        ::SetPropW(window, kMarker, reinterpret_cast<HANDLE>(1));
    }
    ::ShowWindow(window, app.options.startMinimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
    ::UpdateWindow(window);

    app.log.write(std::wstring(L"started: ") + ::GetCommandLineW());
    app.log.write(L"program: " + (folder / CAMSUB_MAIN_APPLICATION_FILE(L)).wstring());
    app.log.write(L"working directory: " + currentDirectory());
    if (::IsIconic(window)) app.log.write(L"minimised");

    if (app.options.lifetime) {
        ::SetTimer(window, kLifetimeTimer, static_cast<UINT>(app.options.lifetime->count()), nullptr);
    }
    if (app.options.hangAfter) {
        ::SetTimer(window, kHangTimer, static_cast<UINT>(app.options.hangAfter->count()), nullptr);
    }
    // With restartCycles 2, an instance whose restartCount is 0 or 1 arms the timer and one whose
    // count is 2 does not, which ends the chain.
    if (app.options.restartCount < app.options.restartCycles) {
        ::SetTimer(window, kRestartTimer, static_cast<UINT>(app.options.cycleDelay.count()), nullptr);
    }

    MSG message;
    // The flag is tested before each GetMessageW. Once the window is destroyed no message need
    // ever come, and the call would block for good.
    while (app.running) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // Zero means WM_QUIT was taken from the queue. The window still exists at this point.
        if (got == 0) {
            app.log.write(L"quit received");
            break;
        }
        if (got == -1) break;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // Reached with running still true only after WM_QUIT or a GetMessageW error. If WM_DESTROY
    // ended the loop, the window is already gone.
    if (app.running) ::DestroyWindow(window);
    app.log.write(L"ending");
    return 0;
}
