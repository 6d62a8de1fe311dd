#pragma once

// What the end-to-end tests read back from a minidump: the exception and the
// module list, read from the file's bytes by the layout of <dbghelp.h>, with
// every read range-checked. Independent of dbghelp.dll, which wrote it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace camsub::e2e {

struct MinidumpModule {
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    std::wstring path;
};

struct Minidump {
    std::optional<std::uint32_t> exceptionCode;
    std::uint64_t exceptionAddress = 0;
    std::uint32_t exceptionThread = 0;
    std::uint32_t threadCount = 0;
    std::vector<MinidumpModule> modules;
};

// Nullopt when the file is not a readable minidump.
std::optional<Minidump> readMinidump(const std::filesystem::path& file);

}  // namespace camsub::e2e
