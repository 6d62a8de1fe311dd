#pragma once

// A zip archive read as outside input: through its central directory, every
// offset and size checked against the archive, every name against
// isSafeEntryName, and the uncompressed bytes bounded before any is inflated.

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::archive {

struct ZipEntry {
    std::string name;  // UTF-8, a safe relative path (isSafeEntryName)
    std::vector<std::uint8_t> bytes;
};

struct ZipReadResult {
    std::vector<ZipEntry> entries;  // in the central directory's order; none on failure
    std::string error;              // empty on success; otherwise why not, naming the entry
};

// What a reader takes at most, each checked against the central directory
// before anything is inflated.
struct ZipLimits {
    std::uint64_t mostBytes = 0;  // the entries' declared sizes together
    std::size_t mostEntries = std::numeric_limits<std::size_t>::max();
    // The most the entry of this name may hold; empty: only mostBytes bounds it.
    std::function<std::uint64_t(std::string_view name)> mostEntryBytes;
};

// The entries of `archive`: the classic format, stored or deflated, neither
// encrypted nor spanning disks, each name once (as Windows compares names).
// Refused whole, before anything is inflated, when it counts more entries
// than `limits` allow, an entry declares more than its bound or the declared
// sizes add up to more than `mostBytes`; no entry is inflated past its
// declared size, and the memory taken is the archive's declared sizes.
ZipReadResult readZip(std::span<const std::uint8_t> archive, const ZipLimits& limits);
inline ZipReadResult readZip(std::span<const std::uint8_t> archive, std::uint64_t mostBytes) {
    ZipLimits limits;
    limits.mostBytes = mostBytes;
    return readZip(archive, limits);
}

}  // namespace camsub::archive
