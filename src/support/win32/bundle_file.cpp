/*
 * Puts the finished bundle on disk under a name made from the time and an attempt number, going on
 * to the next number while a name is taken. The bytes go to an unfinished name first and are then
 * renamed, so that a reader does not find a half-written file under the final name. The folder
 * check creates a real file, because a folder's attributes do not tell whether this user may write
 * there.
 */
#include "support/win32/bundle_file.h"

#include <windows.h>

#include "process/win32/system_error.h"
#include "support/win32/file_io.h"
#include "winapi/paths.h"
#include "winapi/scoped_handle.h"
#include "winapi/wide_text.h"

namespace camsub::support::win32 {
namespace {

constexpr int kMostAttempts = 1000;
constexpr std::wstring_view kUnfinished = L".partial";

}  // namespace

std::string checkWritableFolder(const std::wstring& folder) {
    if (winapi::isFile(folder)) return "it is a file, not a folder";
    if (!winapi::isFolder(folder)) return "it does not exist";
    const std::wstring probe =
        winapi::join(folder, L"camsub-support-" + std::to_wstring(::GetCurrentProcessId()) + L".probe");
    // The process ID keeps the probes of two runs apart, CREATE_NEW refuses to touch an existing
    // file, and the system deletes the probe when the handle closes.
    const winapi::ScopedFileHandle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.valid() ? std::string() : process::systemErrorText(::GetLastError());
}

WrittenBundle writeBundle(const std::wstring& folder, const LocalTime& madeAt, std::span<const std::uint8_t> bytes) {
    WrittenBundle written;
    for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
        const std::wstring path = winapi::join(folder, winapi::toWide(bundleFileName(madeAt, attempt)));
        // Saves writing the bytes for a name already in use; the rename below is what finally
        // decides.
        if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        const std::wstring unfinished = path + std::wstring(kUnfinished);
        // An unfinished file of another run, or one left behind, takes up its number too.
        if (::GetFileAttributesW(unfinished.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        if (std::string error = writeNewFile(unfinished, bytes); !error.empty()) {
            written.error = "cannot write " + winapi::toUtf8(unfinished) + ": " + error;
            return written;
        }
        // Without MOVEFILE_REPLACE_EXISTING: a file that took the name meanwhile stays as it is.
        if (::MoveFileExW(unfinished.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            written.path = path;
            return written;
        }
        // Kept before the deletion, which can change the thread's last error.
        const DWORD error = ::GetLastError();
        ::DeleteFileW(unfinished.c_str());
        // A name taken between the check and the rename leads to the next number, with the bytes
        // written again; any other error would meet the next name too, so it ends the attempts.
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            written.error = "cannot name the bundle " + winapi::toUtf8(path) + ": " + process::systemErrorText(error);
            return written;
        }
    }
    written.error = "every name for this second is taken in " + winapi::toUtf8(folder);
    return written;
}

}  // namespace camsub::support::win32
