#pragma once

// The camera library's exports as this program calls them. A command looks up
// every export it uses before its first call; null means the library lacks it.

#include "orvizil/camsub_camera_library.h"
#include "platform/platform.h"

namespace camsub::camera {

using DeviceQueryFunction = CamsubDeviceQueryFunction;
using DeviceCountFunction = CamsubDeviceCountFunction;
using DeviceListFunction = CamsubDeviceListFunction;

template <typename Function>
Function lookUpExport(platform::Library& library, const char* name) {
    return reinterpret_cast<Function>(library.findExport(name));
}

}  // namespace camsub::camera
