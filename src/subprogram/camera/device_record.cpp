/*
 * Decodes one raw camera record into a device slot and formats a filled slot as a console line.
 * Numbers go through readUint16 and texts through copyText, which always leaves a terminator;
 * deviceLine relies on that when it prints name and SN with %s.
 */
#include "camera/device_record.h"

#include <cstdint>
#include <cstring>

#include "common/console_writers.h"

namespace camsub::camera {
namespace {

// The record's text fields fit the slot's exactly, terminator included.
static_assert(CAMSUB_RECORD_NAME_SIZE == CAMSUB_DEVICE_NAME_BYTES);
static_assert(CAMSUB_RECORD_SN_SIZE == CAMSUB_DEVICE_SN_BYTES);
// SN is the record's last field, so this ties the record size to the offsets.
static_assert(CAMSUB_RECORD_SN_OFFSET + CAMSUB_RECORD_SN_SIZE == kDeviceRecordSize);

std::uint16_t readUint16(const unsigned char* record, std::size_t offset) {
    // The low byte comes first and the shift binds tighter than the or: bytes 0x34, 0x12 give
    // 0x1234.
    return static_cast<std::uint16_t>(record[offset] | record[offset + 1] << 8);
}

// Returns the length of the copied text, terminator excluded.
std::size_t copyText(const unsigned char* field, char* slotField, std::size_t fieldSize) {
    const void* terminator = std::memchr(field, '\0', fieldSize);
    // With no terminator in the field, its last byte is given up to make room for one: 8 bytes
    // full of text would yield 7 characters.
    const std::size_t length = terminator != nullptr
                                   ? static_cast<std::size_t>(static_cast<const unsigned char*>(terminator) - field)
                                   : fieldSize - 1;
    std::memcpy(slotField, field, length);
    slotField[length] = '\0';
    return length;
}

}  // namespace

void copyDeviceRecord(const unsigned char* record, DeviceSlot& slot) {
    slot.productId = readUint16(record, CAMSUB_RECORD_PRODUCT_ID_OFFSET);
    slot.vendorId = readUint16(record, CAMSUB_RECORD_VENDOR_ID_OFFSET);
    slot.chUser = record[CAMSUB_RECORD_CH_USER_OFFSET];
    const std::size_t nameLength = copyText(record + CAMSUB_RECORD_NAME_OFFSET, slot.name, sizeof slot.name);
    // The search stops at nameLength because the slot bytes behind the terminator are older data
    // and may hold a ':' of their own. "Cam:1" becomes "Cam".
    if (void* colon = std::memchr(slot.name, ':', nameLength)) *static_cast<char*>(colon) = '\0';
    slot.ChiID = readUint16(record, CAMSUB_RECORD_CHI_ID_OFFSET);
    slot.nDevType = readUint16(record, CAMSUB_RECORD_DEV_TYPE_OFFSET);
    copyText(record + CAMSUB_RECORD_SN_OFFSET, slot.SN, sizeof slot.SN);
}

std::string deviceLine(const DeviceSlot& slot) {
    return formatNarrow("%04X:%04X %s chUser %01X ChiID %d, nDevType %d SN: %s\n", unsigned{slot.vendorId},
                        unsigned{slot.productId}, slot.name, unsigned{slot.chUser}, int{slot.ChiID}, int{slot.nDevType},
                        slot.SN);
}

}  // namespace camsub::camera
