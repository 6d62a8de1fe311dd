#pragma once

// Paths as every Windows program of the project makes them: full, joined,
// split into their folder, and what lies there.

#include <windows.h>

#include <string>
#include <string_view>

#include "winapi/module_path.h"

namespace camsub::winapi {

// Calls `get(buffer, capacity)`, which answers the length it needs (0: it
// failed), with a growing buffer until the text fits; empty when it never does.
template <typename Get>
std::wstring growingText(Get get) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = get(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) return {};
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        if (text.size() >= kLongestPath) return {};
        text.resize(std::min<std::size_t>(std::max<std::size_t>(text.size() * 2, length + 1), kLongestPath));
    }
}

// The value of the environment variable `name`; empty when it is not set.
inline std::wstring environmentVariable(const wchar_t* name) {
    return growingText([name](wchar_t* buffer, DWORD size) { return ::GetEnvironmentVariableW(name, buffer, size); });
}

// `path` made full against the current folder; `path` itself when that fails.
inline std::wstring fullPath(const std::wstring& path) {
    const std::wstring full = growingText(
        [&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    return full.empty() ? path : full;
}

// Without trailing separators; a drive's root ("C:\") keeps its own, without
// which it would mean the drive's current folder.
inline std::wstring withoutTrailingSeparator(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

// The folder `path` lies in; "." for a bare name.
inline std::wstring folderOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring(L".")
                                           : withoutTrailingSeparator(path.substr(0, separator + 1));
}

// The folder of the running program's executable; empty when it cannot be had.
inline std::wstring ownFolder() {
    const std::wstring self = modulePath(nullptr);
    return self.empty() ? std::wstring() : folderOf(self);
}

// A full path in the form that bears no MAX_PATH limit: \\?\C:\... or
// \\?\UNC\server\share\...; one in that form already as it is.
inline std::wstring extendedLengthPath(const std::wstring& full) {
    if (full.starts_with(L"\\\\?\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

inline std::wstring join(const std::wstring& folder, std::wstring_view name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += name;
    return path;
}

inline bool isFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

inline bool isFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace camsub::winapi
