/*
 * Asks the camera library about the device in block.DeviceNo: one command stores two answers in
 * the block, the other only makes the readiness call. A missing export is skipped, and both
 * commands still end in success.
 */
#include "camera/camera_commands.h"
#include "camera/camera_exports.h"

namespace camsub::camera {

Outcome queryConnectionInfo(CommandContext& context) {
    SharedBlock& block = context.block;
    const platform::ExportAddress isUsb30 = context.cameraLibrary->findExport(CAMSUB_EXPORT_IS_USB30);
    const platform::ExportAddress getPType = context.cameraLibrary->findExport(CAMSUB_EXPORT_GET_PTYPE);
    // Without the export the field keeps what the block held before, and connectionInfoLine would
    // print that value.
    if (isUsb30 != nullptr) block.IsUSB30 = foreign_call::callWithInt32(isUsb30, block.DeviceNo);
    if (getPType != nullptr) block.PType = foreign_call::callWithInt32(getPType, block.DeviceNo);
    setStatusText(block, status::kDone);
    return kOutcomeSuccess;
}

std::string connectionInfoLine(const SharedBlock& block) {
    return formatNarrow("IsUSB30 %d  PType: %d\n", block.IsUSB30, block.PType);
}

Outcome callCameraReady(CommandContext& context) {
    SharedBlock& block = context.block;
    const platform::ExportAddress isCameraReady = context.cameraLibrary->findExport(CAMSUB_EXPORT_IS_CAMERA_READY);
    // The return value is dropped, so neither the block nor the outcome tells whether the camera
    // was ready.
    if (isCameraReady != nullptr) foreign_call::callWithInt32(isCameraReady, block.DeviceNo);
    setStatusText(block, status::kDone);
    return kOutcomeSuccess;
}

}  // namespace camsub::camera
