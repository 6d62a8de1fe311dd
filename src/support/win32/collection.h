#pragma once

// The four parts of a collection, each within its own time: the doctor's
// judgement, a recording of the camera library, the recent dumps and the
// machine's facts. A part that fails is written down; the others go on.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/summary.h"
#include "support/support_arguments.h"

namespace camsub::support::win32 {

// A text as a file's bytes.
inline std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

struct CollectedFile {
    std::string name;  // as in the archive
    std::vector<std::uint8_t> bytes;
    std::string about;
    bool binary = false;  // a dump: its private names are overwritten in place
};

struct Collection {
    std::vector<PartOutcome> parts;
    std::vector<CollectedFile> files;
    std::string machineText;
};

struct Progress {
    std::function<void(const std::string& title)> partStarts;
    std::function<void(const PartOutcome&)> partEnded;
};

// `subprogramFolder`: where the subprogram and the camera library lie (camsub-support's own).
Collection collect(const CollectArguments& arguments, const std::wstring& subprogramFolder, const Progress& progress);

}  // namespace camsub::support::win32
