#pragma once

// Where a run that crashed was, read from the one line the subprogram writes
// on standard error when it ends through an unhandled exception or the C
// runtime's abort ("orviZILCAMSub: fault ... in ORVI_GetDeviceList, command
// 5, device 0"). The line is the subprogram's; a camera library may write
// anything else on the same stream, so only a whole line of that form counts.

#include <cstdint>
#include <optional>
#include <string_view>

namespace camsub::client {

struct FaultPlace {
    std::int32_t command = 0;
    std::int32_t device = 0;
    const char* cameraExport = nullptr;  // one of CAMSUB_EXPORT_NAMES; null: outside the camera library
};

// The place the first fault line of `errorOutput` names; nullopt without one.
std::optional<FaultPlace> readFaultLine(std::string_view errorOutput);

}  // namespace camsub::client
