#pragma once

// Whole files in and out, as camsub-support reads what it collects and lays
// out a replay.

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace camsub::support::win32 {

struct FileRead {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty when read whole
};

// The file, shared with writers (a dump being written, a running program),
// refused when larger than `mostBytes`.
FileRead readFile(const std::wstring& path, std::uint64_t mostBytes);

// A new file (never over an existing one) holding `bytes`; the reason in plain
// words when it could not be written, and then no file is left behind.
std::string writeNewFile(const std::wstring& path, std::span<const std::uint8_t> bytes);

}  // namespace camsub::support::win32
