/*
 * Reads a whole file into memory up to a size limit, and writes a whole new file or leaves none.
 * Both move the data in pieces of at most 16 MiB, because ReadFile and WriteFile count in 32 bits.
 * Failures come back as text, and an empty text means success.
 */
#include "support/win32/file_io.h"

#include <algorithm>

#include "process/win32/system_error.h"
#include "winapi/scoped_handle.h"

namespace camsub::support::win32 {

FileRead readFile(const std::wstring& path, std::uint64_t mostBytes) {
    FileRead read;
    const winapi::ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || !::GetFileSizeEx(file.get(), &size)) {
        read.error = process::systemErrorText(::GetLastError());
        return read;
    }
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(size.QuadPart) > mostBytes) {
        read.error = "it holds " + std::to_string(size.QuadPart) + " bytes, more than the " +
                     std::to_string(mostBytes) + " taken";
        return read;
    }
    read.bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    // Reads just the size measured above, even if a writer makes the file longer meanwhile. An
    // empty file needs no read and ends with both fields empty, so callers judge by `error`, not
    // by `bytes`.
    while (done < read.bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(read.bytes.size() - done, 1u << 24));
        DWORD got = 0;
        if (!::ReadFile(file.get(), read.bytes.data() + done, piece, &got, nullptr)) {
            read.error = process::systemErrorText(::GetLastError());
            read.bytes.clear();
            return read;
        }
        // The file became shorter since it was measured; without this the loop would never end.
        if (got == 0) break;
        done += got;
    }
    if (done != read.bytes.size()) {
        read.error = "it ended after " + std::to_string(done) + " bytes while being read";
        read.bytes.clear();
    }
    return read;
}

std::string writeNewFile(const std::wstring& path, std::span<const std::uint8_t> bytes) {
    winapi::ScopedFileHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Nothing is deleted here: the file that made CREATE_NEW fail belongs to someone else.
    if (!file.valid()) return process::systemErrorText(::GetLastError());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, piece, &written, nullptr) || written != piece) {
            // The reason is taken first, as closing and deleting can replace the last error. The
            // handle must be closed before the delete, since it was opened without sharing.
            const std::string error = process::systemErrorText(::GetLastError());
            file.reset();
            ::DeleteFileW(path.c_str());
            return error;
        }
        done += written;
    }
    // Makes a write error that the system's cache has held back show up while the file can still
    // be withdrawn.
    if (!::FlushFileBuffers(file.get())) {
        const std::string error = process::systemErrorText(::GetLastError());
        file.reset();
        ::DeleteFileW(path.c_str());
        return error;
    }
    return {};
}

}  // namespace camsub::support::win32
