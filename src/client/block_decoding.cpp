#include "client/block_decoding.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "text/utf8.h"

namespace camsub::client {
namespace {

std::uint32_t readUint(BlockBytes block, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | block[offset + i];
    return value;
}

std::uint16_t readUint16(BlockBytes block, std::size_t offset) {
    return static_cast<std::uint16_t>(readUint(block, offset, 2));
}

std::int32_t readInt32(BlockBytes block, std::size_t offset) {
    return static_cast<std::int32_t>(readUint(block, offset, 4));
}

DecodedText readText(BlockBytes block, std::size_t offset, std::size_t size) {
    const auto first = block.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto last = first + static_cast<std::ptrdiff_t>(size);
    const auto end = std::find(first, last, std::uint8_t{0});
    return DecodedText{std::string(first, end), end != last};
}

// The status text up to its terminator; nullopt when the field holds none.
std::optional<std::u16string> readStatusText(BlockBytes block) {
    std::u16string text;
    for (std::size_t i = 0; i < CAMSUB_STATUS_TEXT_UNITS; ++i) {
        const auto unit = static_cast<char16_t>(readUint16(block, offsetof(SharedBlock, statusText) + 2 * i));
        if (unit == u'\0') return text;
        text += unit;
    }
    return std::nullopt;
}

DecodedDevice readDevice(BlockBytes block, std::size_t slot) {
    const std::size_t at = offsetof(SharedBlock, devices) + slot * CAMSUB_DEVICE_SLOT_SIZE;
    DecodedDevice device;
    device.productId = readUint16(block, at + offsetof(DeviceSlot, productId));
    device.vendorId = readUint16(block, at + offsetof(DeviceSlot, vendorId));
    device.ChiID = readUint16(block, at + offsetof(DeviceSlot, ChiID));
    device.nDevType = readUint16(block, at + offsetof(DeviceSlot, nDevType));
    device.chUser = block[at + offsetof(DeviceSlot, chUser)];
    device.name = readText(block, at + offsetof(DeviceSlot, name), CAMSUB_DEVICE_NAME_BYTES);
    device.serialNumber = readText(block, at + offsetof(DeviceSlot, SN), CAMSUB_DEVICE_SN_BYTES);
    return device;
}

}  // namespace

CamsubClientStatus classifyStatus(std::u16string_view text) {
    struct Known {
        std::u16string_view text;
        CamsubClientStatus status;
    };
    static constexpr Known kKnown[] = {
        {CAMSUB_STATUS_STARTED(u), CAMSUB_CLIENT_STATUS_STARTED},
        {CAMSUB_STATUS_DONE(u), CAMSUB_CLIENT_STATUS_DONE},
        {CAMSUB_STATUS_LIBRARY_LOAD_FAILED(u), CAMSUB_CLIENT_STATUS_LIBRARY_LOAD_FAILED},
        {CAMSUB_STATUS_MAIN_APPLICATION_ENDED(u), CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_ENDED},
        {CAMSUB_STATUS_MAIN_APPLICATION_STARTED(u), CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_STARTED},
        {CAMSUB_STATUS_DEVICE_LIST_DONE(u), CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE},
    };
    if (text.empty()) return CAMSUB_CLIENT_STATUS_NONE;
    for (const Known& known : kKnown) {
        if (text == known.text) return known.status;
    }
    return CAMSUB_CLIENT_STATUS_OTHER;
}

DecodedBlock decodeBlock(BlockBytes block) {
    DecodedBlock decoded;
    decoded.resultCode = readInt32(block, offsetof(SharedBlock, resultCode));
    decoded.successFlag = readInt32(block, offsetof(SharedBlock, successFlag));
    decoded.deviceNo = readInt32(block, offsetof(SharedBlock, DeviceNo));
    const std::optional<std::u16string> status = readStatusText(block);
    if (status) {
        decoded.statusText = encodeUtf8(*status);
        decoded.status = classifyStatus(*status);
    }
    // Only command 1 writes these, and only what the camera library answered.
    if (decoded.status == CAMSUB_CLIENT_STATUS_DONE) {
        const std::int32_t isUsb30 = readInt32(block, offsetof(SharedBlock, IsUSB30));
        const std::int32_t pType = readInt32(block, offsetof(SharedBlock, PType));
        decoded.isUsb30Known = static_cast<std::uint32_t>(isUsb30) != kUnwrittenWord;
        decoded.pTypeKnown = static_cast<std::uint32_t>(pType) != kUnwrittenWord;
        if (decoded.isUsb30Known) decoded.isUsb30 = isUsb30;
        if (decoded.pTypeKnown) decoded.pType = pType;
    }
    // Command 5 writes slots 0..n-1 and always terminates the name it writes
    // inside its field; a slot it did not write is still the fill.
    if (decoded.status == CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE) {
        for (std::size_t k = 0; k < CAMSUB_DEVICE_SLOT_COUNT; ++k) {
            DecodedDevice device = readDevice(block, k);
            if (!device.name.terminated) break;
            decoded.devices.push_back(std::move(device));
        }
    }
    return decoded;
}

}  // namespace camsub::client
