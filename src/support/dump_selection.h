#pragma once

// Which crash dumps of the dump folder go into a support bundle: the newest
// first, each with its fault line, as many as a size budget allows.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::support {

// A file of the dump folder; `modified` in FILETIME ticks.
struct DumpFolderFile {
    std::u16string name;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;
};

// File names; `taken` newest first, each dump followed by its fault line.
struct DumpChoice {
    std::vector<std::u16string> taken;
    std::vector<std::u16string> skipped;
};

// A dump: a .dmp file, the extension in any case.
bool isDumpFile(std::u16string_view name);

// A dump is a .dmp file (the extension in any case); its fault line is the
// .txt of the same stem, taken with it and counted in the budget with it; a
// dump that does not fit is skipped, its fault line taken alone if it fits. A fault line without its dump (written when
// no dump could be) is one named as the subprogram names its dumps, orviZILCAMSub-...; it is taken on its own. Newest
// first (the same time: by name), whatever fits in what is left of the budget is taken and the rest skipped, so an
// older, smaller dump still comes after a newer one too large. Other files are neither taken nor skipped.
// At most `mostFiles` files are taken, dumps and fault lines counted alike.
DumpChoice chooseDumps(std::span<const DumpFolderFile> files, std::uint64_t budgetBytes, std::size_t mostFiles);

}  // namespace camsub::support
