#pragma once

// The machine's facts as this process sees them, and those of the files in
// the subprogram's folder that it runs: reads only, loads nothing of the folder.

#include <string>

#include "support/machine_facts.h"

namespace camsub::support::win32 {

// This build's bitness, and so the subprogram's beside it.
inline constexpr int kProgramBits = 8 * sizeof(void*);

// The modules: orviZILCAMSub.exe and ORVIZIL_CAM.dll in `subprogramFolder`
// (each listed also when absent, with the reason), then each DLL the library
// imports or delay-imports, directly or through other DLLs, that lies in that
// folder, in the order they are met. The library's search rule takes its
// own folder first and the system folders next, so these are the non-system
// part of its closure; API sets and names with a path are not followed.
MachineFacts gatherMachineFacts(const std::wstring& subprogramFolder);

}  // namespace camsub::support::win32
