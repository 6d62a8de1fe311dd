#pragma once

#include "driver/run_options.h"
#include "platform/platform.h"

namespace camsub::appctl {

// The main application's file, expected beside this program.
inline constexpr std::u16string_view kMainApplicationFile = u"orviZIL.exe";

// Room for this program's own path, terminator included.
inline constexpr std::size_t kOwnPathUnits = 260;

// Starts the main application by its full path in this program's own folder,
// which is also its working directory, with the relaunch parameters. Never by
// bare name: a search could start another "orviZIL.exe" from elsewhere. When
// the own path cannot be had whole, nothing is launched rather than something
// from a cut-off folder. True when the shell reports a launch.
bool relaunchMainApplication(platform::Platform& os, const RunOptions& options);

}  // namespace camsub::appctl
