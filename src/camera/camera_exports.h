#pragma once

// The camera library's exports as this program calls them. A command looks up
// every export it uses (Library::findExport) before its first call; null
// means the library lacks it.
// They are called through foreign_call only, which works whichever x86
// calling convention the library uses: ORVI_IsUSB30, ORVI_GetPType and
// ORVI_IsCameraReady with callWithInt32 (the device number), ORVI_GetDeviceNum
// with callWithNothing, ORVI_GetDeviceList with callWithPointer (the address
// of the record pointer).

#include "foreign_call/foreign_call.h"
#include "orvizil/camsub_camera_library.h"
#include "platform/platform.h"

