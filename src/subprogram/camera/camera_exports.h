#pragma once

// The camera library's exports as this program calls them. A command looks up
// every export it uses (findCameraExport) before its first call; a null
// address means the library lacks it.
// They are called through foreign_call only, which works whichever x86
// calling convention the library uses: ORVI_IsUSB30, ORVI_GetPType and
// ORVI_IsCameraReady with an int32 (the device number), ORVI_GetDeviceNum
// with nothing, ORVI_GetDeviceList with the address of the record pointer.
// For as long as a call lasts the run's note names the export, so that a
// fault inside the library is reported with the call it happened in.

#include <cstdint>

#include "common/command_context.h"
#include "foreign_call/foreign_call.h"
#include "orvizil/camsub_camera_library.h"
#include "platform/platform.h"

namespace camsub::camera {

struct CameraExport {
    const char* name;    // one of the header's export names
    std::int32_t index;  // its place in CAMSUB_EXPORT_NAMES
    platform::ExportAddress address;
};

CameraExport findCameraExport(CommandContext& context, const char* name);

std::int32_t callWithInt32(CommandContext& context, const CameraExport& function, std::int32_t argument);
std::int32_t callWithPointer(CommandContext& context, const CameraExport& function, void** argument);
std::int32_t callWithNothing(CommandContext& context, const CameraExport& function);

}  // namespace camsub::camera
