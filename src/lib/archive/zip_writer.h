#pragma once

// A standard zip archive built in memory, as unzip, Python's zipfile and
// Windows' own extractor read it: the classic format (no zip64, no data
// descriptors), each entry stored or deflated, names in UTF-8.

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::archive {

// A local time; the zip format keeps it to the even second, from 1980 to 2107.
struct DosTime {
    int year, month, day, hour, minute, second;
};

class ZipWriter {
public:
    // Every entry carries `stamp`, each field brought into what the format holds.
    explicit ZipWriter(DosTime stamp);

    // Adds one entry: deflated (best compression) unless storing is no larger.
    // False, and nothing added, for a name isSafeEntryName refuses, a name
    // already added (as Windows compares names), or an entry that would take
    // the archive past the classic format's sizes or count of entries.
    bool add(std::string_view name, std::span<const std::uint8_t> bytes);

    // The whole archive, entries in the order added.
    std::vector<std::uint8_t> finish() const;

private:
    std::uint16_t time_;
    std::uint16_t date_;
    std::vector<std::uint8_t> local_;    // each entry's local header, name and data
    std::vector<std::uint8_t> central_;  // each entry's central directory record
    std::set<std::string> names_;        // entryNameKey of each name added
};

}  // namespace camsub::archive
