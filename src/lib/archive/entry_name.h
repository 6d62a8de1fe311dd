#pragma once

// What an entry of a bundle may be called: a relative path that, extracted
// into a folder on Windows or on Linux, lands inside that folder, under the
// name it has in the archive and beside no other entry of the same name.

#include <cstddef>
#include <string>
#include <string_view>

namespace camsub::archive {

// Long enough for any name a bundle needs, short enough that the name still
// fits Windows' classic 260-character path below the folder it is extracted into.
inline constexpr std::size_t kMostEntryNameBytes = 160;

// Why `name` is no safe entry name, in plain English; empty when it is one.
std::string_view unsafeEntryNameReason(std::string_view name);

inline bool isSafeEntryName(std::string_view name) { return unsafeEntryNameReason(name).empty(); }

// The name as Windows compares file names (ASCII letters folded to lower
// case): two entries with the same key would be one file once extracted there.
std::string entryNameKey(std::string_view name);

}  // namespace camsub::archive
