/*
 * Runs the connection query and the readiness call for the device number already in the block, and
 * formats the line that follows the query. Both commands return success whatever the library
 * answers or lacks, so the outcome says only that the command ran through.
 */
#include "camera/camera_commands.h"
#include "camera/camera_exports.h"

namespace camsub::camera {

Outcome queryConnectionInfo(CommandContext& context) {
    SharedBlock& block = context.block;
    const CameraExport isUsb30 = findCameraExport(context, CAMSUB_EXPORT_IS_USB30);
    const CameraExport getPType = findCameraExport(context, CAMSUB_EXPORT_GET_PTYPE);
    // Without the export the field keeps what it held, and connectionInfoLine prints that older
    // value.
    if (isUsb30.address != nullptr) block.IsUSB30 = callWithInt32(context, isUsb30, block.DeviceNo);
    if (getPType.address != nullptr) block.PType = callWithInt32(context, getPType, block.DeviceNo);
    setStatusText(block, status::kDone);
    return kOutcomeSuccess;
}

std::string connectionInfoLine(const SharedBlock& block) {
    return formatNarrow("IsUSB30 %d  PType: %d\n", block.IsUSB30, block.PType);
}

Outcome callCameraReady(CommandContext& context) {
    SharedBlock& block = context.block;
    const CameraExport isCameraReady = findCameraExport(context, CAMSUB_EXPORT_IS_CAMERA_READY);
    // The library's answer goes neither into the block nor into the outcome.
    if (isCameraReady.address != nullptr) callWithInt32(context, isCameraReady, block.DeviceNo);
    setStatusText(block, status::kDone);
    return kOutcomeSuccess;
}

}  // namespace camsub::camera
