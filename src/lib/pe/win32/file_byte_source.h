#pragma once

// A file opened for reading, shared so that a running subprogram or loaded
// library does not stop the doctor, read only where the PE reader asks.

#include <windows.h>

#include <string>

#include "doctor/installation_facts.h"
#include "pe/byte_source.h"
#include "winapi/scoped_handle.h"

namespace camsub::doctor::win32 {

class FileByteSource final : public pe::ByteSource {
public:
    explicit FileByteSource(const std::wstring& path);
    bool opened() const { return file_.valid(); }
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    winapi::ScopedFileHandle file_;
    std::uint64_t size_ = 0;
};

// Reads what the PE reader finds in the file at `path`; the defect Missing
// when there is no such file.
ExaminedFile examineFile(const std::wstring& path);

}  // namespace camsub::doctor::win32
