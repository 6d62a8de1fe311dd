#pragma once

// The parts of the subprogram's contract the doctor checks, spelled once in
// include/orvizil/ and here only gathered.

#include <array>
#include <string_view>

#include "orvizil/camsub_block.h"
#include "orvizil/camsub_camera_library.h"
#include "orvizil/camsub_main_application.h"

namespace camsub::doctor {

inline constexpr std::u16string_view kSubprogramFile = CAMSUB_SUBPROGRAM_FILE(u);
inline constexpr std::u16string_view kCameraLibraryFile = CAMSUB_CAMERA_LIBRARY_FILE(u);
// As an import in an image names it.
inline constexpr std::string_view kCameraLibraryFileBytes = CAMSUB_CAMERA_LIBRARY_FILE();
inline constexpr std::u16string_view kMainApplicationFile = CAMSUB_MAIN_APPLICATION_FILE(u);

// One export of the camera library, the command that uses it and what that
// command does when the library lacks it (it is never an error).
struct CameraExport {
    std::string_view name;
    int command;
    std::u16string_view whenMissing;
};

inline constexpr std::array<CameraExport, CAMSUB_EXPORT_COUNT> kCameraExports{{
    {CAMSUB_EXPORT_IS_USB30, 1, u"command 1 leaves IsUSB30 unwritten and still succeeds"},
    {CAMSUB_EXPORT_GET_PTYPE, 1, u"command 1 leaves PType unwritten and still succeeds"},
    {CAMSUB_EXPORT_IS_CAMERA_READY, 2, u"command 2 makes no readiness call and still succeeds"},
    {CAMSUB_EXPORT_GET_DEVICE_NUM, 5, u"command 5 does not wait for the count; the count is ORVI_GetDeviceList's"},
    {CAMSUB_EXPORT_GET_DEVICE_LIST, 5,
     u"command 5 has no list: it writes no slot and reports ORVI_GetDeviceNum's count, or 0 without it"},
}};

inline constexpr int kFirstCommand = 1;
inline constexpr int kLastCommand = 5;

}  // namespace camsub::doctor
