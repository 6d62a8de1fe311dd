#include "client/block_decoding.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "text/utf8.h"

namespace camsub::client {
namespace {

constexpr std::size_t kStatusOffset = offsetof(SharedBlock, statusText);
constexpr std::size_t kStatusBytes = CAMSUB_STATUS_TEXT_UNITS * 2;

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
        const auto unit = static_cast<char16_t>(readUint16(block, kStatusOffset + 2 * i));
        if (unit == u'\0') return text;
        text += unit;
    }
    return std::nullopt;
}

// One of the texts a run writes.
bool isRunsStatus(const std::optional<std::u16string>& text) {
    const CamsubClientStatus status = text ? classifyStatus(*text) : CAMSUB_CLIENT_STATUS_NONE;
    return status != CAMSUB_CLIENT_STATUS_NONE && status != CAMSUB_CLIENT_STATUS_OTHER;
}

std::size_t slotOffset(std::size_t slot) { return offsetof(SharedBlock, devices) + slot * CAMSUB_DEVICE_SLOT_SIZE; }

DecodedDevice readDevice(BlockBytes block, std::size_t slot) {
    const std::size_t at = slotOffset(slot);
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

// How far the run's writes went, by the latest one that shows. The header is
// written in this order, each step after the one before; everything a
// command writes, and the outcome, comes after the whole header.
enum Reached {
    kNothing,
    kDeviceNo,
    kResultCode,
    kSuccessFlag,
    kHeader,  // the status text 処理開始 too
};

// Tells, field by field, whether the run wrote it.
class Judge {
public:
    Judge(const BlockBefore& before, BlockBytes after) : before_(before), after_(after) {}

    bool changed(std::size_t offset, std::size_t size) const {
        const auto first = static_cast<std::ptrdiff_t>(offset);
        return !std::equal(after_.begin() + first, after_.begin() + first + static_cast<std::ptrdiff_t>(size),
                           before_.bytes.begin() + first);
    }

    // A field the run made no change to: unknown when the block held, before
    // the run, a value the run writes there; else not written.
    void untouched(std::uint32_t field, bool beforeIsWritable) {
        if (!before_.ownFill && beforeIsWritable) unknown_ |= field;
    }

    std::uint32_t unknown() const { return unknown_; }

private:
    const BlockBefore& before_;
    BlockBytes after_;
    std::uint32_t unknown_ = 0;
};

}  // namespace

BlockImage freshFill(std::uint64_t seed) {
    BlockImage image;
    image.fill(kBlockFill);
    // splitmix64: each bit of the seed moves every bit of the words.
    seed += 0x9E3779B97F4A7C15u;
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9u;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBu;
    seed ^= seed >> 31;
    for (std::size_t i = 0; i < 8; ++i) {
        image[offsetof(SharedBlock, IsUSB30) + i] = static_cast<std::uint8_t>(seed >> (8 * i));
    }
    return image;
}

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

DecodedBlock decodeBlock(const BlockBefore& before, BlockBytes after) {
    Judge judge(before, after);
    DecodedBlock decoded;
    const std::int32_t resultCode = readInt32(after, offsetof(SharedBlock, resultCode));
    const std::int32_t successFlag = readInt32(after, offsetof(SharedBlock, successFlag));
    const std::int32_t beforeResultCode = readInt32(before.bytes, offsetof(SharedBlock, resultCode));
    const std::int32_t beforeSuccessFlag = readInt32(before.bytes, offsetof(SharedBlock, successFlag));
    const std::int32_t beforeDeviceNo = readInt32(before.bytes, offsetof(SharedBlock, DeviceNo));
    const std::optional<std::u16string> status = readStatusText(after);

    // The command's own fields: only command 1 writes IsUSB30 and PType, only
    // command 5 the slots, each after the whole header.
    const bool isUsb30Changed = judge.changed(offsetof(SharedBlock, IsUSB30), 4);
    const bool pTypeChanged = judge.changed(offsetof(SharedBlock, PType), 4);
    std::size_t slotsChanged = 0;
    for (std::size_t k = 0; k < CAMSUB_DEVICE_SLOT_COUNT; ++k) {
        if (judge.changed(slotOffset(k), CAMSUB_DEVICE_SLOT_SIZE)) slotsChanged = k + 1;
    }
    // A status text the run wrote whole: changed, and one of the run's texts
    // (a copy cut short leaves a text the run never writes, or none).
    const bool statusChanged = judge.changed(kStatusOffset, kStatusBytes);
    const bool statusWhole = isRunsStatus(status);

    Reached reached = kNothing;
    const auto atLeast = [&reached](Reached step) { reached = std::max(reached, step); };
    if (judge.changed(offsetof(SharedBlock, DeviceNo), 4)) atLeast(kDeviceNo);
    if (judge.changed(offsetof(SharedBlock, resultCode), 4)) atLeast(kResultCode);
    if (judge.changed(offsetof(SharedBlock, successFlag), 4)) atLeast(kSuccessFlag);
    if (statusChanged) atLeast(statusWhole ? kHeader : kSuccessFlag);
    if (isUsb30Changed || pTypeChanged || slotsChanged > 0) atLeast(kHeader);
    // The outcome -999 or -1 in place of the header's 0: the whole header came first.
    if (reached >= kResultCode && resultCode != CAMSUB_RESULT_SUCCESS) atLeast(kHeader);

    const auto header = [&](Reached step, std::uint32_t field, bool beforeIsWritable) {
        if (reached >= step) {
            decoded.written |= field;
        } else {
            judge.untouched(field, beforeIsWritable);
        }
    };
    header(kDeviceNo, CAMSUB_CLIENT_WROTE_DEVICE_NO, beforeDeviceNo >= 0 && beforeDeviceNo <= 9);
    header(kResultCode, CAMSUB_CLIENT_WROTE_RESULT_CODE,
           beforeResultCode == CAMSUB_RESULT_SUCCESS || beforeResultCode == CAMSUB_RESULT_LIBRARY_NOT_LOADED ||
               beforeResultCode == CAMSUB_RESULT_FAILURE);
    header(kSuccessFlag, CAMSUB_CLIENT_WROTE_SUCCESS_FLAG, beforeSuccessFlag == 0 || beforeSuccessFlag == 1);
    if (reached >= kHeader && statusWhole) {
        decoded.written |= CAMSUB_CLIENT_WROTE_STATUS_TEXT;
    } else if (!statusChanged) {
        judge.untouched(CAMSUB_CLIENT_WROTE_STATUS_TEXT, isRunsStatus(readStatusText(before.bytes)));
    }

    const auto wrote = [&decoded](std::uint32_t field) { return (decoded.written & field) != 0; };
    // The outcome is the last write: successFlag 1 (after resultCode 0), or a
    // failure's result code; a library that could not be loaded has its status
    // text written last.
    const CamsubClientStatus known = statusWhole ? classifyStatus(*status) : CAMSUB_CLIENT_STATUS_NONE;
    if (wrote(CAMSUB_CLIENT_WROTE_RESULT_CODE) && wrote(CAMSUB_CLIENT_WROTE_SUCCESS_FLAG)) {
        decoded.complete = (resultCode == CAMSUB_RESULT_SUCCESS && successFlag == 1) ||
                           (resultCode == CAMSUB_RESULT_FAILURE && successFlag == 0) ||
                           (resultCode == CAMSUB_RESULT_LIBRARY_NOT_LOADED && successFlag == 0 &&
                            known == CAMSUB_CLIENT_STATUS_LIBRARY_LOAD_FAILED);
    }
    // A finished command 1 ends with 処理完了 and command 5 with its own text;
    // a run that finished with another did not write their fields.
    const auto mayHaveWritten = [&decoded, known](CamsubClientStatus commandsStatus) {
        return !decoded.complete || known == commandsStatus;
    };
    const auto commandField = [&](bool fieldChanged, std::uint32_t field, CamsubClientStatus commandsStatus) {
        if (fieldChanged) {
            decoded.written |= field;
        } else {
            judge.untouched(field, mayHaveWritten(commandsStatus));
        }
    };
    commandField(isUsb30Changed, CAMSUB_CLIENT_WROTE_IS_USB30, CAMSUB_CLIENT_STATUS_DONE);
    commandField(pTypeChanged, CAMSUB_CLIENT_WROTE_PTYPE, CAMSUB_CLIENT_STATUS_DONE);

    // Slots are written in order, 0 first, and every name written ends inside
    // its field: the slots up to the last one changed were written; one whose
    // name has no terminator was cut short while it was written.
    for (std::size_t k = 0; k < CAMSUB_DEVICE_SLOT_COUNT; ++k) {
        DecodedDevice device = readDevice(after, k);
        if (k >= slotsChanged) {
            judge.untouched(CAMSUB_CLIENT_WROTE_DEVICES,
                            device.name.terminated && mayHaveWritten(CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE));
            break;
        }
        decoded.written |= CAMSUB_CLIENT_WROTE_DEVICES;
        if (!device.name.terminated) break;
        decoded.devices.push_back(std::move(device));
    }
    decoded.unknown = judge.unknown();

    if (wrote(CAMSUB_CLIENT_WROTE_RESULT_CODE)) decoded.resultCode = resultCode;
    if (wrote(CAMSUB_CLIENT_WROTE_SUCCESS_FLAG)) decoded.successFlag = successFlag;
    if (wrote(CAMSUB_CLIENT_WROTE_DEVICE_NO)) decoded.deviceNo = readInt32(after, offsetof(SharedBlock, DeviceNo));
    if (wrote(CAMSUB_CLIENT_WROTE_STATUS_TEXT)) decoded.statusText = encodeUtf8(*status);
    if (wrote(CAMSUB_CLIENT_WROTE_IS_USB30)) decoded.isUsb30 = readInt32(after, offsetof(SharedBlock, IsUSB30));
    if (wrote(CAMSUB_CLIENT_WROTE_PTYPE)) decoded.pType = readInt32(after, offsetof(SharedBlock, PType));
    // A command that did not finish has not given its answer, whatever its
    // status text says so far.
    if (decoded.complete) {
        decoded.status = known;
    } else if (decoded.written != 0) {
        decoded.status = CAMSUB_CLIENT_STATUS_STARTED;
    }
    return decoded;
}

}  // namespace camsub::client
