/*
 * Builds the device list: waits until the library knows its device count, fetches its record
 * array, then copies and prints one record per block slot. The records stay in the library's
 * memory; the block gets copies.
 */
#include "camera/camera_commands.h"
#include "camera/camera_exports.h"
#include "camera/device_record.h"

namespace camsub::camera {
namespace {

constexpr std::int32_t kCountNotYetKnown = -1;
constexpr std::uint32_t kCountPollMilliseconds = 100;

// The library promises a count sooner or later; there is deliberately no time-out.
std::int32_t waitForDeviceCount(platform::ExportAddress getDeviceNum, platform::Clock& clock) {
    std::int32_t count = foreign_call::callWithNothing(getDeviceNum);
    // Only -1 repeats the question; 0 or any other negative value ends the wait.
    while (count == kCountNotYetKnown) {
        clock.sleep(kCountPollMilliseconds);
        count = foreign_call::callWithNothing(getDeviceNum);
    }
    return count;
}

void fillDeviceSlots(const unsigned char* records, std::int32_t count, SharedBlock& block, ConsoleWriters& console) {
    // The smaller limit wins: with a count of 6 four slots are filled, with 2 only slots 0 and 1,
    // and the rest keep their contents. A negative count fills none.
    for (std::int32_t i = 0; i < CAMSUB_DEVICE_SLOT_COUNT && i < count; ++i) {
        DeviceSlot& slot = block.devices[i];
        // Records are 590 bytes apart but slots 588, so record 2 starts at byte 1180 and cannot be
        // copied as a whole slot.
        copyDeviceRecord(records + static_cast<std::size_t>(i) * kDeviceRecordSize, slot);
        console.narrow(deviceLine(slot));
    }
}

}  // namespace

Outcome makeDeviceList(CommandContext& context) {
    context.console.narrow("makeDeviceList\n");
    const platform::ExportAddress getDeviceList = context.cameraLibrary->findExport(CAMSUB_EXPORT_GET_DEVICE_LIST);
    const platform::ExportAddress getDeviceNum = context.cameraLibrary->findExport(CAMSUB_EXPORT_GET_DEVICE_NUM);

    // A library with neither export gives no count; the line then shows 0.
    std::int32_t count = 0;
    if (getDeviceNum != nullptr) count = waitForDeviceCount(getDeviceNum, context.os.clock);
    void* records = nullptr;
    // This count replaces the polled one, because it is the one that belongs to the records.
    if (getDeviceList != nullptr) count = foreign_call::callWithPointer(getDeviceList, &records);
    context.console.narrow(formatNarrow("makeDeviceList:: detect %d camera(s)\n", count));

    // Stays null without the list export, so a polled count alone never leads to a read.
    if (records != nullptr) {
        fillDeviceSlots(static_cast<const unsigned char*>(records), count, context.block, context.console);
    }
    setStatusText(context.block, status::kDeviceListDone);
    return kOutcomeSuccess;
}

}  // namespace camsub::camera
