/*
 * Opens a file once, records its size, and then serves positioned reads that either fill the whole
 * requested span or report failure.
 */
#include "pe/win32/file_byte_source.h"

#include <algorithm>

namespace camsub::pe::win32 {

FileByteSource::FileByteSource(const std::wstring& path)
    : file_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    LARGE_INTEGER size{};
    if (!file_.valid()) {
        openError_ = ::GetLastError();
    } else if (::GetFileSizeEx(file_.get(), &size)) {
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    } else {
        // The error is taken before reset(), because closing the handle may replace the thread's
        // last error.
        openError_ = ::GetLastError();
        file_.reset();
    }
}

bool FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        // Each pass asks for at most 1 MiB, so the count fits a DWORD; 2.5 MiB takes at least
        // three passes.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 20));
        DWORD got = 0;
        // Zero bytes means the end of the file: a span reaching past it fails, though its front
        // may already be written.
        if (!::ReadFile(file_.get(), out.data() + done, wanted, &got, &at) || got == 0) return false;
        done += got;
    }
    return true;
}

}  // namespace camsub::pe::win32
