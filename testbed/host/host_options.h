#pragma once

// The command line of camsub-host.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/parent_block.h"
#include "toolkit/result.h"

namespace camsub::host {

struct HostOptions {
    testbed::BlockRequest block;
    bool createMapping = true;
    std::filesystem::path subprogram;  // empty: orviZILCAMSub.exe beside camsub-host.exe
    std::filesystem::path workingDirectory;
    std::chrono::milliseconds timeout{30000};
    std::filesystem::path dumpFolder;  // empty: CAMSUB_DUMP_FOLDER, or no dump of a hung run
    bool json = false;
    bool help = false;
    std::vector<std::wstring> subprogramArguments;
};

testbed::Result<HostOptions> parseHostOptions(const std::vector<std::wstring>& arguments);

extern const char* const kHostUsage;

}  // namespace camsub::host
