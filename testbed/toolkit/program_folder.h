#pragma once

#include <filesystem>
#include <string_view>

#include "orvizil/camsub_block.h"
#include "winapi/paths.h"

namespace camsub::testbed {

// The subprogram's file name, as the main application finds it in its own folder.
inline constexpr std::wstring_view kSubprogramFile = CAMSUB_SUBPROGRAM_FILE(L);

// The folder of the running executable: the build's or the installation's bin.
inline std::filesystem::path programFolder() { return winapi::ownFolder(); }

}  // namespace camsub::testbed
