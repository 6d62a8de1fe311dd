#pragma once

// Folders as the doctor compares them: full, without a trailing separator.

#include <string>
#include <vector>

namespace camsub::doctor::win32 {

std::wstring fullFolder(const std::wstring& path);
std::wstring currentFolder();
// The folders listed in PATH, in order, quotes removed, empty entries left out.
std::vector<std::wstring> pathFolders();
// Compared as the file system does: case-insensitively, after fullFolder.
bool sameFolder(const std::wstring& a, const std::wstring& b);

}  // namespace camsub::doctor::win32
