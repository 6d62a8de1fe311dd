/*
 * Brings folders to one full form in which they can be compared as text, and lists the current
 * directory and the PATH entries. Relative PATH entries stay relative, so a caller that looks
 * inside one passes it through fullFolder first.
 */
#include "doctor/win32/paths.h"

#include <windows.h>

#include <algorithm>

#include "winapi/paths.h"

namespace camsub::doctor::win32 {

std::wstring fullFolder(const std::wstring& path) { return winapi::withoutTrailingSeparator(winapi::fullPath(path)); }

std::wstring currentFolder() {
    return winapi::withoutTrailingSeparator(
        winapi::growingText([](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); }));
}

std::vector<std::wstring> pathFolders() {
    const std::wstring path = winapi::environmentVariable(L"PATH");
    std::vector<std::wstring> folders;
    std::size_t start = 0;
    // For "C:\a;;D:\b", 10 units long, the pieces are "C:\a", an empty one that is dropped, and
    // "D:\b"; start then becomes 11 and ends the loop.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        std::wstring entry = path.substr(start, end - start);
        std::erase(entry, L'"');
        if (!entry.empty()) folders.push_back(std::move(entry));
        start = end + 1;
    }
    return folders;
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
    const std::wstring fullA = fullFolder(a);
    const std::wstring fullB = fullFolder(b);
    return ::CompareStringOrdinal(fullA.c_str(), static_cast<int>(fullA.size()), fullB.c_str(),
                                  static_cast<int>(fullB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace camsub::doctor::win32
