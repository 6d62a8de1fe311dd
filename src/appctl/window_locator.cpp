/*
 * Goes through the enumerated windows until one carries the main application's marker property,
 * posts it a quit message and returns its handle, or kNoWindow when none does.
 */
#include "appctl/window_locator.h"

namespace camsub::appctl {
namespace {

constexpr int kShowRestore = 9;            // SW_RESTORE
constexpr std::uint32_t kQuitMessage = 0x0012;  // WM_QUIT

}  // namespace

platform::WindowHandle findAndQuitMainWindow(platform::Windows& windows) {
    platform::WindowHandle found = platform::kNoWindow;
    windows.enumerate([&](platform::WindowHandle window) {
        if (windows.getProperty(window, kMainWindowMarker) == 0) return true;
        if (windows.isMinimized(window)) windows.show(window, kShowRestore);
        found = window;
        // Posting does not wait: the window can still exist when its handle is returned.
        windows.postMessage(window, kQuitMessage, 0, 0);
        return false;
    });
    return found;
}

}  // namespace camsub::appctl
