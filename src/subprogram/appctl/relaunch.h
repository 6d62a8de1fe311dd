#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvizil/camsub_main_application.h"
#include "platform/platform.h"

namespace camsub::appctl {

// The main application's file, expected beside this program.
inline constexpr std::u16string_view kMainApplicationFile = CAMSUB_MAIN_APPLICATION_FILE(u);

// Room for this program's own path, terminator included.
inline constexpr std::size_t kOwnPathUnits = 260;

// Starts the main application by its full path in this program's own folder,
// which is also its working directory, with the relaunch parameters. Never by
// bare name: a search could start another "orviZIL.exe" from elsewhere. When
// the own path cannot be had whole, nothing is launched rather than something
// from a cut-off folder. True when the shell reports a launch.
bool relaunchMainApplication(platform::Platform& os, const std::optional<std::u16string>& relaunchArguments,
                             std::int32_t restartCount);

}  // namespace camsub::appctl
