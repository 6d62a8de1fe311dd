#pragma once

// The command line with which the stand-in starts the subprogram for a
// restart, as the main application does:
//   "<folder>\orviZILCAMSub.exe" -c4 -p "<its own arguments>" -r<restart count> -s <block>

#include <filesystem>
#include <string>
#include <string_view>

#include "mainapp_options.h"

namespace camsub::mainapp {

std::wstring restartCommandLine(const std::filesystem::path& subprogram, const MainAppOptions& options,
                                std::wstring_view blockName);

}  // namespace camsub::mainapp
