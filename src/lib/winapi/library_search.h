#pragma once

// Where orviZILCAMSub.exe looks for the camera library and for the DLLs the
// library imports: its own folder, then the system folders. Never the current
// directory or PATH, where anyone who can write a file could plant a library
// of that name. The installation check applies the same rule.

#include <windows.h>

#include "orvizil/camsub_camera_library.h"
#include "winapi/scoped_handle.h"

namespace camsub::winapi {

inline constexpr DWORD kCameraLibrarySearchFlags = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// Loads `fileName` (the camera library unless a caller names another) as
// orviZILCAMSub.exe does; an empty owner and the system's error when it fails.
inline ScopedModule loadCameraLibrary(const wchar_t* fileName = CAMSUB_CAMERA_LIBRARY_FILE(L)) {
    return ScopedModule(::LoadLibraryExW(fileName, nullptr, kCameraLibrarySearchFlags));
}

}  // namespace camsub::winapi
