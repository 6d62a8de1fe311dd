#pragma once

// The stand-in playing the parent for one restart: it creates the named block
// and starts orviZILCAMSub.exe from its own folder with command 4, its own
// arguments and its restart count, as the main application does.

#include <filesystem>
#include <string>

#include "mainapp_options.h"
#include "toolkit/parent_block.h"
#include "toolkit/result.h"
#include "winapi/scoped_handle.h"

namespace camsub::mainapp {

struct SubprogramRun {
    testbed::ParentBlock block;
    winapi::ScopedKernelHandle process;
    std::wstring commandLine;
};

// The subprogram's standard output is appended to "orviZILCAMSub.log" in the
// folder. A failure when the block or the process cannot be made.
testbed::Result<SubprogramRun> startSubprogramRun(const MainAppOptions& options, const std::filesystem::path& folder);

// "exit code 0, result code 0, status orviZIL ixo起動" once it has ended.
std::wstring describeSubprogramEnd(const SubprogramRun& run);

}  // namespace camsub::mainapp
