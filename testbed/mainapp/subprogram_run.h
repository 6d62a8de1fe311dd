#pragma once

// The stand-in playing the parent for one restart: it creates the named block
// and starts orviZILCAMSub.exe from its own folder with command 4, its own
// arguments and its restart count, as the main application does.

#include <filesystem>
#include <optional>
#include <string>

#include "mainapp_options.h"
#include "parent_block.h"
#include "scoped_win32.h"

namespace camsub::mainapp {

struct SubprogramRun {
    parent::ParentBlock block;
    parent::OwnedHandle process;
    std::wstring commandLine;
};

// The subprogram's standard output is appended to "orviZILCAMSub.log" in the
// folder. nullopt with the reason in `error` when the block or the process
// cannot be made.
std::optional<SubprogramRun> startRestart(const MainAppOptions& options, const std::filesystem::path& folder,
                                          std::wstring& error);

// "exit code 0, result code 0, status orviZIL ixo起動" once it has ended.
std::wstring describeEnd(const SubprogramRun& run);

}  // namespace camsub::mainapp
