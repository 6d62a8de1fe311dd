#pragma once

#include <windows.h>

#include <string>

namespace camsub::process {

// "system error 2: The system cannot find the file specified." in UTF-8.
std::string systemErrorText(DWORD error);

}  // namespace camsub::process
