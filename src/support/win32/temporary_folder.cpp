/*
 * Makes a uniquely named folder under the user's temporary path and removes it on destruction. The
 * constructor does not report failure by throwing: it leaves the path empty and sets the error, so
 * owners check that before using the path.
 */
#include "support/win32/temporary_folder.h"

#include <windows.h>

#include "process/win32/system_error.h"
#include "winapi/paths.h"
#include "winapi/scoped_handle.h"

namespace camsub::support::win32 {

TemporaryFolder::TemporaryFolder() {
    const std::wstring base =
        winapi::growingText([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); });
    if (base.empty()) {
        error_ = process::systemErrorText(::GetLastError());
        return;
    }
    const std::wstring stem = L"camsub-support-" + std::to_wstring(::GetCurrentProcessId()) + L"-";
    // A name already taken moves the tick value on by one; another error would only repeat, so it
    // ends the loop.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring path = winapi::join(base, stem + std::to_wstring(::GetTickCount() + attempt));
        if (::CreateDirectoryW(path.c_str(), nullptr)) {
            path_ = path;
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    error_ = process::systemErrorText(::GetLastError());
}

TemporaryFolder::~TemporaryFolder() {
    if (path_.empty()) return;
    WIN32_FIND_DATAW entry{};
    {
        // The inner scope closes the search before RemoveDirectoryW, which an open search handle
        // would hold up.
        const winapi::ScopedFindHandle search(::FindFirstFileW(winapi::join(path_, L"*").c_str(), &entry));
        if (search.valid()) {
            do {
                // Skips "." and ".." too. Subfolders are not entered, and one left inside keeps
                // the folder from being removed.
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                    ::DeleteFileW(winapi::join(path_, entry.cFileName).c_str());
                }
            } while (::FindNextFileW(search.get(), &entry));
        }
    }
    ::RemoveDirectoryW(path_.c_str());
}

}  // namespace camsub::support::win32
