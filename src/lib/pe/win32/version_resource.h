#pragma once

// A file's version resource as the system reads it (version.dll, bound from
// the system folder for the call only): the fixed file version and the
// strings of its first translation.

#include <string>

namespace camsub::pe::win32 {

struct VersionResource {
    std::u16string fileVersion;  // "a.b.c.d" from VS_FIXEDFILEINFO; empty without one
    std::u16string productName;
    std::u16string companyName;
    std::u16string fileDescription;
};

// All empty when the file has no version resource or it cannot be read.
VersionResource readVersionResource(const std::wstring& path);

}  // namespace camsub::pe::win32
