#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace camsub::winapi {

// The most a Win32 path can hold, in UTF-16 units with its terminator.
inline constexpr std::size_t kLongestPath = 32768;

// The full path of a loaded module's file; a null module is the program's own
// executable. The answer may be longer than MAX_PATH. Where GetModuleFileNameW
// fills the whole buffer the path was cut, and a cut path is never handed out
// (its folder would be the wrong one): the buffer grows up to `limit` units,
// terminator included, and a path that does not fit gives an empty answer, as
// does a failed call.
inline std::wstring modulePath(HMODULE module, std::size_t limit = kLongestPath) {
    std::wstring path(std::min<std::size_t>(MAX_PATH, limit), L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= limit) return {};
        path.resize(std::min(path.size() * 2, limit));
    }
}

}  // namespace camsub::winapi
