#pragma once

#include <filesystem>

namespace camsub::client {

// The folder of the running program's executable; empty when it cannot be had.
std::filesystem::path programFolder();

}  // namespace camsub::client
