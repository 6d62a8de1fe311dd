// The five exports of ORVIZIL_CAM.dll with plain, unadorned C names. A build
// defined with CAMLIB_WITHOUT_<export> lacks that export, so the product's
// handling of a library without it can be run for real.

#include <windows.h>

#include <cstdint>

#include "orvizil/camsub_camera_library.h"
#include "simulator.h"

#define CAMLIB_EXPORT extern "C" __declspec(dllexport)

#ifndef CAMLIB_WITHOUT_ORVI_IsUSB30
CAMLIB_EXPORT std::int32_t ORVI_IsUSB30(std::int32_t deviceNo) {
    return camlib::answerDeviceQuery(CAMSUB_EXPORT_IS_USB30, deviceNo, &camlib::Camera::isUsb30);
}
#endif

#ifndef CAMLIB_WITHOUT_ORVI_GetPType
CAMLIB_EXPORT std::int32_t ORVI_GetPType(std::int32_t deviceNo) {
    return camlib::answerDeviceQuery(CAMSUB_EXPORT_GET_PTYPE, deviceNo, &camlib::Camera::pType);
}
#endif

#ifndef CAMLIB_WITHOUT_ORVI_IsCameraReady
CAMLIB_EXPORT std::int32_t ORVI_IsCameraReady(std::int32_t deviceNo) {
    return camlib::answerDeviceQuery(CAMSUB_EXPORT_IS_CAMERA_READY, deviceNo, &camlib::Camera::ready);
}
#endif

#ifndef CAMLIB_WITHOUT_ORVI_GetDeviceNum
CAMLIB_EXPORT std::int32_t ORVI_GetDeviceNum() { return camlib::answerDeviceNum(); }
#endif

#ifndef CAMLIB_WITHOUT_ORVI_GetDeviceList
CAMLIB_EXPORT std::int32_t ORVI_GetDeviceList(void** records) { return camlib::answerDeviceList(records); }
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(self);
        camlib::attach(self);
    } else if (reason == DLL_PROCESS_DETACH) {
        camlib::detach(reserved != nullptr);
    }
    return TRUE;
}
