/*
 * Translates one raw library record into a block slot, field by field at fixed byte offsets, and
 * formats a filled slot as a console line. Copied texts end inside their slot field, which
 * deviceLine relies on when it prints them with %s.
 */
#include "camera/device_record.h"

#include <cstdint>
#include <cstring>

#include "driver/console_writers.h"

namespace camsub::camera {
namespace {

constexpr std::size_t kProductIdOffset = 2;
constexpr std::size_t kVendorIdOffset = 4;
constexpr std::size_t kNameOffset = 6;
constexpr std::size_t kChiIdOffset = 518;
constexpr std::size_t kDevTypeOffset = 520;
constexpr std::size_t kChUserOffset = 524;
constexpr std::size_t kSerialOffset = 525;
// The serial number is the last field: 525 + 65 = 590, the full record.
static_assert(kSerialOffset + CAMSUB_DEVICE_SN_BYTES == kDeviceRecordSize);

std::uint16_t readUint16(const unsigned char* record, std::size_t offset) {
    // Low byte first, so 34 12 gives 0x1234; reading by bytes needs no alignment.
    return static_cast<std::uint16_t>(record[offset] | record[offset + 1] << 8);
}

// Returns the length of the copied text, terminator excluded.
std::size_t copyText(const unsigned char* field, char* slotField, std::size_t fieldSize) {
    const void* terminator = std::memchr(field, '\0', fieldSize);
    // Without a terminator the last byte is given up for one: a full 65-byte serial number keeps
    // 64 characters. Slot bytes after the terminator are not cleared.
    const std::size_t length =
        terminator != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(terminator) - field)
                              : fieldSize - 1;
    std::memcpy(slotField, field, length);
    slotField[length] = '\0';
    return length;
}

}  // namespace

void copyDeviceRecord(const unsigned char* record, DeviceSlot& slot) {
    slot.productId = readUint16(record, kProductIdOffset);
    slot.vendorId = readUint16(record, kVendorIdOffset);
    slot.chUser = record[kChUserOffset];
    // The slot field's size also bounds the read, so it must equal the record field's size, here
    // 512.
    const std::size_t nameLength = copyText(record + kNameOffset, slot.name, sizeof slot.name);
    // The search stops at the copied length, because older bytes may follow it. "Cam:1" becomes
    // "Cam", and a name that starts with a colon becomes empty.
    if (void* colon = std::memchr(slot.name, ':', nameLength)) *static_cast<char*>(colon) = '\0';
    slot.ChiID = readUint16(record, kChiIdOffset);
    slot.nDevType = readUint16(record, kDevTypeOffset);
    copyText(record + kSerialOffset, slot.SN, sizeof slot.SN);
}

std::string deviceLine(const DeviceSlot& slot) {
    // The vendor is printed before the product, the reverse of their order in the slot.
    return formatNarrow("%04X:%04X %s chUser %01X ChiID %d, nDevType %d SN: %s\n", unsigned{slot.vendorId},
                        unsigned{slot.productId}, slot.name, unsigned{slot.chUser}, int{slot.ChiID},
                        int{slot.nDevType}, slot.SN);
}

}  // namespace camsub::camera
