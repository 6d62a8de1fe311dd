#pragma once

#include <memory>
#include <string_view>

#include "common/console_writers.h"
#include "orvizil/camsub_camera_library.h"
#include "platform/platform.h"

namespace camsub::camera {

inline constexpr std::u16string_view kCameraLibraryFileName = CAMSUB_CAMERA_LIBRARY_FILE(u);

// Loads the camera library for a camera command; null when it cannot be
// loaded. The run driver reports that failure in the block and on the console.
std::unique_ptr<platform::Library> bindCameraLibrary(platform::LibraryLoader& loader, ConsoleWriters& console);

}  // namespace camsub::camera
