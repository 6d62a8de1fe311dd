#pragma once

// The camera library's exports as this program calls them: plain C functions
// with unadorned names, looked up by those exact names. A command looks up
// every export it uses before its first call; null means the library lacks it.

#include <cstdint>

#include "platform/platform.h"

namespace camsub::camera {

// ORVI_IsUSB30, ORVI_GetPType and ORVI_IsCameraReady take the device number.
using DeviceQueryFunction = std::int32_t (*)(std::int32_t deviceNo);
// -1 while the number of devices is not yet known.
using DeviceCountFunction = std::int32_t (*)();
// Sets *records to the library's array of 590-byte records; returns their count.
using DeviceListFunction = std::int32_t (*)(void** records);

inline constexpr const char* kIsUsb30Export = "ORVI_IsUSB30";
inline constexpr const char* kGetPTypeExport = "ORVI_GetPType";
inline constexpr const char* kIsCameraReadyExport = "ORVI_IsCameraReady";
inline constexpr const char* kGetDeviceNumExport = "ORVI_GetDeviceNum";
inline constexpr const char* kGetDeviceListExport = "ORVI_GetDeviceList";

template <typename Function>
Function lookUpExport(platform::Library& library, const char* name) {
    return reinterpret_cast<Function>(library.findExport(name));
}

}  // namespace camsub::camera
