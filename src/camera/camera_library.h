#pragma once

#include <memory>
#include <string_view>

#include "block/shared_block.h"
#include "driver/console_writers.h"
#include "platform/platform.h"

namespace camsub::camera {

inline constexpr std::u16string_view kCameraLibraryFileName = u"ORVIZIL_CAM.dll";

// Loads the camera library for a camera command. When it cannot be loaded,
// the block gets result code -1 and "DLLロード失敗", the failure is printed,
// and null comes back: the run then ends without a final report.
std::unique_ptr<platform::Library> bindCameraLibrary(SharedBlock& block, platform::LibraryLoader& loader,
                                                     ConsoleWriters& console);

}  // namespace camsub::camera
