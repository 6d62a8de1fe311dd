#pragma once

// A file opened for reading as the PE reader's byte source, shared so that a
// running program or a loaded library can still be read, read only where the
// reader asks.

#include <windows.h>

#include <string>

#include "pe/byte_source.h"
#include "winapi/scoped_handle.h"

namespace camsub::pe::win32 {

class FileByteSource final : public ByteSource {
public:
    explicit FileByteSource(const std::wstring& path);
    bool opened() const { return file_.valid(); }
    // Why the file could not be opened or measured; 0 when it was.
    DWORD openError() const { return openError_; }
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    winapi::ScopedFileHandle file_;
    std::uint64_t size_ = 0;
    DWORD openError_ = 0;
};

}  // namespace camsub::pe::win32
