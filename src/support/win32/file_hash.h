#pragma once

// A file's SHA-256 through the system's CNG (bcrypt.dll, bound from the
// system folder for the call only).

#include <optional>
#include <string>

namespace camsub::support::win32 {

// 64 lowercase hex digits. The file is read in pieces, opened with full
// sharing, so a running program or a loaded library can be hashed. nullopt
// when it cannot be read, GetLastError() then saying why
// (ERROR_NOT_SUPPORTED: the system offers no SHA-256).
std::optional<std::string> sha256OfFile(const std::wstring& path);

}  // namespace camsub::support::win32
