#include "appctl/window_locator.h"

namespace camsub::appctl {
namespace {

constexpr int kShowRestore = 9;  // SW_RESTORE
// A responsive main application is restored long before this; a hung one is
// terminated after the quit request all the same.
constexpr std::uint32_t kRestoreWaitMilliseconds = 1000;
constexpr std::uint32_t kQuitMessage = 0x0012;  // WM_QUIT

}  // namespace

platform::WindowHandle findAndQuitMainWindow(platform::Windows& windows) {
    platform::WindowHandle found = platform::kNoWindow;
    windows.enumerate([&](platform::WindowHandle window) {
        if (windows.getProperty(window, kMainWindowMarker) == 0) return true;
        if (windows.isMinimized(window)) windows.show(window, kShowRestore, kRestoreWaitMilliseconds);
        found = window;
        windows.postMessage(window, kQuitMessage, 0, 0);
        return false;
    });
    return found;
}

}  // namespace camsub::appctl
