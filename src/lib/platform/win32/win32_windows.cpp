#include <memory>

#include "platform/win32/win32_services.h"
#include "winapi/wide_text.h"
#include "winapi/system_function.h"

namespace camsub::platform::win32 {
namespace {

HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }

BOOL CALLBACK visitWindow(HWND window, LPARAM visitor) {
    const auto& visit = *reinterpret_cast<const std::function<bool(WindowHandle)>*>(visitor);
    return visit(static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window))) ? TRUE : FALSE;
}

// One ShowWindow call on a thread of its own. The thread owns the request,
// and with it a reference to user32, so that neither goes away under a call
// that is still blocked when the caller has stopped waiting for it.
struct ShowRequest {
    ScopedModule user32;
    decltype(&::ShowWindow) showWindow;
    HWND window;
    int showCommand;
};

DWORD WINAPI showOnOwnThread(LPVOID parameter) {
    const std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(parameter));
    request->showWindow(request->window, request->showCommand);
    return 0;
}

}  // namespace

bool Win32Windows::bind() {
    if (bindAttempted_) return user32_.valid();
    bindAttempted_ = true;
    ScopedModule user32 = winapi::loadSystemLibrary(L"user32.dll");
    if (!user32.valid()) return false;
    enumWindows_ = CAMSUB_SYSTEM_FUNCTION(user32.get(), EnumWindows);
    getPropW_ = CAMSUB_SYSTEM_FUNCTION(user32.get(), GetPropW);
    isIconic_ = CAMSUB_SYSTEM_FUNCTION(user32.get(), IsIconic);
    showWindow_ = CAMSUB_SYSTEM_FUNCTION(user32.get(), ShowWindow);
    postMessageW_ = CAMSUB_SYSTEM_FUNCTION(user32.get(), PostMessageW);
    getWindowThreadProcessId_ = CAMSUB_SYSTEM_FUNCTION(user32.get(), GetWindowThreadProcessId);
    if (!enumWindows_ || !getPropW_ || !isIconic_ || !showWindow_ || !postMessageW_ || !getWindowThreadProcessId_) {
        return false;
    }
    user32_ = std::move(user32);
    return true;
}

// Without the window system there are no windows to visit.
void Win32Windows::enumerate(const std::function<bool(WindowHandle)>& visit) {
    if (!bind()) return;
    enumWindows_(visitWindow, reinterpret_cast<LPARAM>(&visit));
}

std::uintptr_t Win32Windows::getProperty(WindowHandle window, std::u16string_view name) {
    if (!bind()) return 0;
    return reinterpret_cast<std::uintptr_t>(getPropW_(toHwnd(window), toWide(name).c_str()));
}

bool Win32Windows::isMinimized(WindowHandle window) { return bind() && isIconic_(toHwnd(window)) != FALSE; }

// ShowWindow sends to the window's thread and returns only once that thread
// has handled it. A thread that no longer takes messages would hold this one
// for ever, so the call runs on a thread of its own, which is left behind,
// still blocked, when it has not returned in time; it ends when the window's
// thread does. When no such thread can be had the window stays as it is: the
// quit request and the termination follow all the same.
void Win32Windows::show(WindowHandle window, int showCommand, std::uint32_t waitMilliseconds) {
    if (!bind()) return;
    auto request = std::make_unique<ShowRequest>(
        ShowRequest{winapi::loadSystemLibrary(L"user32.dll"), showWindow_, toHwnd(window), showCommand});
    if (!request->user32.valid()) return;
    const ScopedKernelHandle thread(::CreateThread(nullptr, 0, showOnOwnThread, request.get(), 0, nullptr));
    if (!thread.valid()) return;
    request.release();  // the thread's now
    ::WaitForSingleObject(thread.get(), waitMilliseconds);
}

void Win32Windows::postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    if (bind()) postMessageW_(toHwnd(window), message, wParam, lParam);
}

std::uint32_t Win32Windows::owningProcessId(WindowHandle window) {
    if (!bind()) return 0;
    DWORD processId = 0;
    getWindowThreadProcessId_(toHwnd(window), &processId);
    return processId;
}

}  // namespace camsub::platform::win32
