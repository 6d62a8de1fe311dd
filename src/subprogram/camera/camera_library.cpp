/*
 * Announces the camera library on the console, then loads it; the line appears even when loading
 * fails.
 */
#include "camera/camera_library.h"

namespace camsub::camera {

std::unique_ptr<platform::Library> bindCameraLibrary(platform::LibraryLoader& loader, ConsoleWriters& console) {
    console.wide(u"Loading orviCAM_DLL:\n");
    return loader.load(kCameraLibraryFileName);
}

}  // namespace camsub::camera
