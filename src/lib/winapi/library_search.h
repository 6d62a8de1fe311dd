#pragma once

// Where orviZILCAMSub.exe looks for the camera library and for the DLLs the
// library imports: its own folder, then the system folders. Never the current
// directory or PATH, where anyone who can write a file could plant a library
// of that name. The installation check applies the same rule.

#include <windows.h>

namespace camsub::winapi {

inline constexpr DWORD kCameraLibrarySearchFlags = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

}  // namespace camsub::winapi
