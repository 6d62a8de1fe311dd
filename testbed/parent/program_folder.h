#pragma once

#include <filesystem>

namespace camsub::parent {

// The folder of the running executable: the build's or the installation's bin.
std::filesystem::path programFolder();

}  // namespace camsub::parent
