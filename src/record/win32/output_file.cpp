/*
 * Writes the whole of the given text to a file in one call and turns a failure into a phrase the
 * caller can put after its own message.
 */
#include "record/win32/output_file.h"

#include <windows.h>

#include "winapi/scoped_handle.h"

namespace camsub::record::win32 {
namespace {

std::string why(DWORD error) {
    switch (error) {
        case ERROR_FILE_EXISTS: return "it exists; give --force to overwrite it";
        case ERROR_ACCESS_DENIED: return "access denied";
        case ERROR_PATH_NOT_FOUND: return "no such folder";
        case ERROR_DISK_FULL: return "the disk is full";
        default: return "error " + std::to_string(error);
    }
}

}  // namespace

std::string writeFile(const std::wstring& path, std::string_view contents, bool replace) {
    // CREATE_NEW makes the system itself refuse an existing file, so one that appears after the
    // caller's own check is still not overwritten.
    const winapi::ScopedFileHandle file(::CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return why(::GetLastError());
    DWORD written = 0;
    // A write that stored fewer bytes than asked counts as a failure too.
    if (!::WriteFile(file.get(), contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr) ||
        written != contents.size()) {
        return why(::GetLastError());
    }
    return {};
}

}  // namespace camsub::record::win32
