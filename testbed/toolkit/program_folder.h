#pragma once

#include <string_view>

#include "client/win32/module_folder.h"
#include "orvizil/camsub_block.h"

namespace camsub::testbed {

// The subprogram's file name, as the main application finds it in its own folder.
inline constexpr std::wstring_view kSubprogramFile = CAMSUB_SUBPROGRAM_FILE(L);

// The folder of the running executable: the build's or the installation's bin.
using client::programFolder;

}  // namespace camsub::testbed
