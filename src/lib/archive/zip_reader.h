#pragma once

// A zip archive read as outside input: through its central directory, every
// offset and size checked against the archive, every name against
// isSafeEntryName, and the uncompressed bytes bounded before any is inflated.

#include <cstdint>
#include <span>
#include <string>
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

// The entries of `archive`: the classic format, stored or deflated, neither
// encrypted nor spanning disks, each name once (as Windows compares names).
// Refused whole when the entries' declared sizes add up to more than
// `mostBytes`; no entry is inflated past its declared size, and the memory
// taken is the archive's declared sizes, within `mostBytes`.
ZipReadResult readZip(std::span<const std::uint8_t> archive, std::uint64_t mostBytes);

}  // namespace camsub::archive
