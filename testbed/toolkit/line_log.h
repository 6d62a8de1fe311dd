#pragma once

// The stand-ins' logs: files that several processes append to at once, one
// line per event, read by tests and by people.

#include <filesystem>
#include <string_view>

namespace camsub::testbed {

// Appends `line` and `ending` to `file`, creating it when needed. The file is
// opened for appending and closed for every line, the line goes out in one
// write, and writers in other processes wait their turn for the moment it
// takes, so concurrent writers interleave whole lines and a line is on disk
// even when its process is terminated right after. A line that cannot be
// written is lost, and the wait for a turn is bounded: a log never stops its
// writer.
void appendLine(const std::filesystem::path& file, std::string_view line, std::string_view ending);

}  // namespace camsub::testbed
