/*
 * Loads the camera library and gives its ownership to the caller, or records and prints the
 * failure and returns null.
 */
#include "camera/camera_library.h"

namespace camsub::camera {

std::unique_ptr<platform::Library> bindCameraLibrary(SharedBlock& block, platform::LibraryLoader& loader,
                                                     ConsoleWriters& console) {
    console.wide(u"Loading orviCAM_DLL:\n");
    std::unique_ptr<platform::Library> library = loader.load(kCameraLibraryFileName);
    if (!library) {
        // decodeBlock counts result code -1 as complete only together with the status text set
        // next.
        setOutcome(block, kOutcomeLibraryNotLoaded);
        setStatusText(block, status::kLibraryLoadFailed);
        console.wide(u"Loading DLL Error!\n");
    }
    return library;
}

}  // namespace camsub::camera
