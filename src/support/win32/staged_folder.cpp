#include "support/win32/staged_folder.h"

#include <windows.h>

#include "process/win32/system_error.h"
#include "support/win32/file_io.h"
#include "winapi/paths.h"
#include "winapi/wide_text.h"

namespace camsub::support::win32 {

StagedFolder::StagedFolder(const std::wstring& target) : target_(target) {
    // A name of this process's own beside the target: on the same volume, so
    // that the move at the end is one rename.
    staged_ = winapi::extendedLengthPath(target + L".camsub-replay-" + std::to_wstring(::GetCurrentProcessId()));
    if (!::CreateDirectoryW(staged_.c_str(), nullptr)) {
        error_ =
            "cannot make a folder beside " + winapi::toUtf8(target) + ": " + process::systemErrorText(::GetLastError());
        return;
    }
    made_ = true;
}

StagedFolder::~StagedFolder() {
    if (!made_ || moved_) return;
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) ::DeleteFileW(file->c_str());
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) ::RemoveDirectoryW(folder->c_str());
    ::RemoveDirectoryW(staged_.c_str());
}

std::wstring StagedFolder::at(const std::wstring& relative) const { return winapi::join(staged_, relative); }

std::string StagedFolder::failed(const std::wstring& relative, const char* what) const {
    return std::string("cannot ") + what + " " + winapi::toUtf8(winapi::join(target_, relative)) + ": " +
           process::systemErrorText(::GetLastError());
}

std::string StagedFolder::makeFolder(const std::wstring& relative) {
    // Made new, never taken over: the folder is this run's alone.
    if (!::CreateDirectoryW(at(relative).c_str(), nullptr)) return failed(relative, "make");
    folders_.push_back(at(relative));
    return {};
}

std::string StagedFolder::writeFile(const std::wstring& relative, std::span<const std::uint8_t> bytes) {
    const std::string error = writeNewFile(at(relative), bytes);
    if (!error.empty()) return "cannot write " + winapi::toUtf8(winapi::join(target_, relative)) + ": " + error;
    files_.push_back(at(relative));
    return {};
}

std::string StagedFolder::copyFile(const std::wstring& from, const std::wstring& relative) {
    if (!::CopyFileW(from.c_str(), at(relative).c_str(), TRUE)) {
        return "cannot copy " + winapi::toUtf8(from) + " to " + winapi::toUtf8(winapi::join(target_, relative)) + ": " +
               process::systemErrorText(::GetLastError());
    }
    files_.push_back(at(relative));
    return {};
}

std::string StagedFolder::moveIntoPlace() {
    const std::wstring target = winapi::extendedLengthPath(target_);
    // An empty folder in the target's place gives way; one that is not empty stays.
    const bool wasThere = winapi::isFolder(target);
    if (wasThere && !::RemoveDirectoryW(target.c_str())) {
        return "cannot put the replay in " + winapi::toUtf8(target_) + ": " +
               process::systemErrorText(::GetLastError());
    }
    if (!::MoveFileExW(staged_.c_str(), target.c_str(), 0)) {
        const std::string error = process::systemErrorText(::GetLastError());
        if (wasThere) ::CreateDirectoryW(target.c_str(), nullptr);
        return "cannot put the replay in " + winapi::toUtf8(target_) + ": " + error;
    }
    moved_ = true;
    return {};
}

}  // namespace camsub::support::win32
