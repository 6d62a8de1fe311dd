#pragma once

#include <string_view>

#include "orvizil/camsub_main_application.h"
#include "platform/platform.h"

namespace camsub::appctl {

// The main application marks its top-level window with this property; it is
// the only way the main application is recognised.
inline constexpr std::u16string_view kMainWindowMarker = CAMSUB_MAIN_WINDOW_MARKER(u);

// Walks the top-level windows and stops at the first one that carries the
// marker: restores it when minimised, posts WM_QUIT to it and returns it.
// kNoWindow when none carries the marker. Every call asks anew and never waits
// for the main application to react: a restore that has not returned within a
// second is left behind, and the quit request follows.
platform::WindowHandle findAndQuitMainWindow(platform::Windows& windows);

}  // namespace camsub::appctl
