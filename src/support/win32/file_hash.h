#pragma once

// SHA-256 through the system's CNG (bcrypt.dll, bound from the system folder
// for the call only), of a file or of bytes in memory.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace camsub::support::win32 {

// 64 lowercase hex digits. The file is read in pieces, opened with full
// sharing, so a running program or a loaded library can be hashed. nullopt
// when it cannot be read, GetLastError() then saying why
// (ERROR_NOT_SUPPORTED: the system offers no SHA-256).
std::optional<std::string> sha256OfFile(const std::wstring& path);

// The same for `bytes`; nullopt when the system offers no SHA-256.
std::optional<std::string> sha256OfBytes(std::span<const std::uint8_t> bytes);

}  // namespace camsub::support::win32
