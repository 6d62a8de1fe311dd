/*
 * Window queries and actions through functions taken from user32.dll at run time. Each call begins
 * with bind, which tries to load the DLL once and keeps the outcome; after a failure, calls return
 * false or 0 or do nothing. Handles pass in and out as plain integers and are turned into HWND
 * only at the call into the system.
 */
#include "platform/win32/win32_services.h"
#include "platform/win32/wide_text.h"
#include "winapi/system_function.h"

namespace camsub::platform::win32 {
namespace {

HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }

BOOL CALLBACK visitWindow(HWND window, LPARAM visitor) {
    // The LPARAM is the address of enumerate's own argument, which outlives the callbacks because
    // EnumWindows returns only after the last one. A false from the visitor becomes FALSE and ends
    // the enumeration.
    const auto& visit = *reinterpret_cast<const std::function<bool(WindowHandle)>*>(visitor);
    return visit(static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window))) ? TRUE : FALSE;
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
    // Kept last, since user32_ is what a later bind reads as success. On an early return the local
    // owner frees the DLL, and with bind false the pointers already set are not called.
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

void Win32Windows::show(WindowHandle window, int showCommand) {
    if (bind()) showWindow_(toHwnd(window), showCommand);
}

void Win32Windows::postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (bind()) postMessageW_(toHwnd(window), message, wParam, lParam);
}

std::uint32_t Win32Windows::owningProcessId(WindowHandle window) {
    if (!bind()) return 0;
    // Stays 0 when the system finds no such window.
    DWORD processId = 0;
    getWindowThreadProcessId_(toHwnd(window), &processId);
    return processId;
}

}  // namespace camsub::platform::win32
