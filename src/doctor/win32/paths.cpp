#include "doctor/win32/paths.h"

#include <windows.h>

#include <algorithm>

#include "winapi/module_path.h"

namespace camsub::doctor::win32 {
namespace {

// Calls `get(buffer, capacity)` with a growing buffer until the text fits.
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
        if (text.size() >= 32768) return {};
        text.resize(std::max<std::size_t>(text.size() * 2, length + 1));
    }
}

std::wstring withoutTrailingSeparator(std::wstring path) {
    // "C:\" stays: without its separator it would mean the drive's current folder.
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

}  // namespace

std::wstring fullPath(const std::wstring& path) {
    std::wstring full = growingText(
        [&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    return withoutTrailingSeparator(full.empty() ? path : full);
}

std::wstring ownFolder() {
    const std::wstring self = winapi::modulePath(nullptr);
    const std::size_t separator = self.find_last_of(L"\\/");
    return separator == std::wstring::npos ? self : withoutTrailingSeparator(self.substr(0, separator + 1));
}

std::wstring currentFolder() {
    return withoutTrailingSeparator(
        growingText([](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); }));
}

std::vector<std::wstring> pathFolders() {
    const std::wstring path =
        growingText([](wchar_t* buffer, DWORD size) { return ::GetEnvironmentVariableW(L"PATH", buffer, size); });
    std::vector<std::wstring> folders;
    std::size_t start = 0;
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
    const std::wstring fullA = fullPath(a);
    const std::wstring fullB = fullPath(b);
    return ::CompareStringOrdinal(fullA.c_str(), static_cast<int>(fullA.size()), fullB.c_str(),
                                  static_cast<int>(fullB.size()), TRUE) == CSTR_EQUAL;
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring join(const std::wstring& folder, std::wstring_view name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += name;
    return path;
}

}  // namespace camsub::doctor::win32
