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

inline constexpr std::array<std::string_view, CAMSUB_EXPORT_COUNT> kCameraExportNames = CAMSUB_EXPORT_NAMES;

namespace contract_detail {
inline constexpr std::array<int, CAMSUB_EXPORT_COUNT> kCommands = CAMSUB_EXPORT_COMMANDS;
// In the order of CAMSUB_EXPORT_NAMES.
inline constexpr std::array<std::u16string_view, CAMSUB_EXPORT_COUNT> kWhenMissing{
    u"command 1 leaves IsUSB30 unwritten and still succeeds",
    u"command 1 leaves PType unwritten and still succeeds",
    u"command 2 makes no readiness call and still succeeds",
    u"command 5 does not wait for the count; the count is ORVI_GetDeviceList's",
    u"command 5 has no list: it writes no slot and reports ORVI_GetDeviceNum's count, or 0 without it",
};
}  // namespace contract_detail

inline constexpr std::array<CameraExport, CAMSUB_EXPORT_COUNT> kCameraExports = [] {
    std::array<CameraExport, CAMSUB_EXPORT_COUNT> exports{};
    for (std::size_t i = 0; i < exports.size(); ++i) {
        exports[i] = {kCameraExportNames[i], contract_detail::kCommands[i], contract_detail::kWhenMissing[i]};
    }
    return exports;
}();

inline constexpr int kFirstCommand = CAMSUB_COMMAND_FIRST;
inline constexpr int kLastCommand = CAMSUB_COMMAND_LAST;

inline constexpr bool usesCameraLibrary(int command) { return CAMSUB_COMMAND_USES_CAMERA_LIBRARY(command); }

}  // namespace camsub::doctor
