/*
 * Lays out the scenario's cameras as one contiguous byte array, a fixed-size record each, in the
 * scenario's order. The array starts out filled with a marker byte, and each record is then
 * overwritten either by the camera's raw bytes or field by field.
 */
#include "device_records.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "orvizil/camsub_camera_library.h"

namespace camlib {
namespace {

constexpr unsigned char kUnsetByte = 0xCC;

// Low byte first, whatever the alignment of `at`: 0x1234 is stored as 34 12.
void writeUint16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// The scenario parser has kept `text` shorter than the field.
void writeText(unsigned char* field, std::size_t size, const std::string& text, bool unterminated) {
    std::memcpy(field, text.data(), text.size());
    if (unterminated) {
        // Fills the field to its last byte, so no terminator is left inside it.
        std::memset(field + text.size(), kUnterminatedPadding, size - text.size());
    } else {
        field[text.size()] = '\0';
    }
}

}  // namespace

std::vector<unsigned char> buildDeviceRecords(const std::vector<Camera>& cameras) {
    std::vector<unsigned char> records(cameras.size() * CAMSUB_DEVICE_RECORD_SIZE, kUnsetByte);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        unsigned char* record = records.data() + i * CAMSUB_DEVICE_RECORD_SIZE;
        const Camera& camera = cameras[i];
        // Raw bytes replace all fields. A record shorter than the full size keeps the marker in
        // its tail; the parser refuses a longer one, which would overrun the next record.
        if (camera.record) {
            std::memcpy(record, camera.record->data(), camera.record->size());
            continue;
        }
        writeUint16(record + CAMSUB_RECORD_PRODUCT_ID_OFFSET, camera.productId);
        writeUint16(record + CAMSUB_RECORD_VENDOR_ID_OFFSET, camera.vendorId);
        writeText(record + CAMSUB_RECORD_NAME_OFFSET, CAMSUB_RECORD_NAME_SIZE, camera.name, camera.nameUnterminated);
        writeUint16(record + CAMSUB_RECORD_CHI_ID_OFFSET, camera.chiId);
        writeUint16(record + CAMSUB_RECORD_DEV_TYPE_OFFSET, camera.devType);
        record[CAMSUB_RECORD_CH_USER_OFFSET] = camera.chUser;
        writeText(record + CAMSUB_RECORD_SN_OFFSET, CAMSUB_RECORD_SN_SIZE, camera.serial, camera.serialUnterminated);
    }
    return records;
}

}  // namespace camlib
