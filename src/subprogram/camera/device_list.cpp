/*
 * Asks the camera library how many cameras there are, fetches its records and copies them into the
 * block's device slots, printing a line for each slot filled. The count is polled first, and the
 * list call's own return value then replaces it. Slots beyond the last one filled keep their
 * earlier contents.
 */
#include "camera/camera_commands.h"
#include "camera/camera_exports.h"
#include "camera/device_record.h"

namespace camsub::camera {
namespace {

// The library promises a count sooner or later; there is deliberately no time-out.
std::int32_t waitForDeviceCount(CommandContext& context, const CameraExport& getDeviceNum) {
    std::int32_t count = callWithNothing(context, getDeviceNum);
    while (count == CAMSUB_DEVICE_COUNT_NOT_YET_KNOWN) {
        context.os.clock.sleep(CAMSUB_DEVICE_COUNT_POLL_MS);
        count = callWithNothing(context, getDeviceNum);
    }
    return count;
}

void fillDeviceSlots(const unsigned char* records, std::int32_t count, SharedBlock& block, ConsoleWriters& console) {
    // The smaller of slot count and camera count ends the loop: with six cameras reported only the
    // first four are copied, though the printed total says six, and a count of zero or less fills
    // nothing.
    for (std::int32_t i = 0; i < CAMSUB_DEVICE_SLOT_COUNT && i < count; ++i) {
        DeviceSlot& slot = block.devices[i];
        // Records lie back to back, 590 bytes apart, so the record for i = 2 starts at byte 1180.
        copyDeviceRecord(records + static_cast<std::size_t>(i) * kDeviceRecordSize, slot);
        console.narrow(deviceLine(slot));
    }
}

}  // namespace

Outcome makeDeviceList(CommandContext& context) {
    context.console.narrow("makeDeviceList\n");
    const CameraExport getDeviceList = findCameraExport(context, CAMSUB_EXPORT_GET_DEVICE_LIST);
    const CameraExport getDeviceNum = findCameraExport(context, CAMSUB_EXPORT_GET_DEVICE_NUM);

    // A library with neither export gives no count; the line then shows 0.
    std::int32_t count = 0;
    if (getDeviceNum.address != nullptr) count = waitForDeviceCount(context, getDeviceNum);
    // Stays null when the export is absent, and the slots are then left alone.
    void* records = nullptr;
    if (getDeviceList.address != nullptr) count = callWithPointer(context, getDeviceList, &records);
    context.console.narrow(formatNarrow("makeDeviceList:: detect %d camera(s)\n", count));

    if (records != nullptr) {
        fillDeviceSlots(static_cast<const unsigned char*>(records), count, context.block, context.console);
    }
    setStatusText(context.block, status::kDeviceListDone);
    return kOutcomeSuccess;
}

}  // namespace camsub::camera
