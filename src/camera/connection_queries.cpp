#include "camera/camera_commands.h"
#include "camera/camera_exports.h"

namespace camsub::camera {

Outcome queryConnectionInfo(CommandContext& context) {
    SharedBlock& block = context.block;
    const auto isUsb30 = lookUpExport<DeviceQueryFunction>(*context.cameraLibrary, CAMSUB_EXPORT_IS_USB30);
    const auto getPType = lookUpExport<DeviceQueryFunction>(*context.cameraLibrary, CAMSUB_EXPORT_GET_PTYPE);
    if (isUsb30 != nullptr) block.IsUSB30 = isUsb30(block.DeviceNo);
    if (getPType != nullptr) block.PType = getPType(block.DeviceNo);
    setStatusText(block, status::kDone);
    return kOutcomeSuccess;
}

std::string connectionInfoLine(const SharedBlock& block) {
    return formatNarrow("IsUSB30 %d  PType: %d\n", block.IsUSB30, block.PType);
}

Outcome callCameraReady(CommandContext& context) {
    SharedBlock& block = context.block;
    const auto isCameraReady = lookUpExport<DeviceQueryFunction>(*context.cameraLibrary, CAMSUB_EXPORT_IS_CAMERA_READY);
    if (isCameraReady != nullptr) isCameraReady(block.DeviceNo);
    setStatusText(block, status::kDone);
    return kOutcomeSuccess;
}

}  // namespace camsub::camera
