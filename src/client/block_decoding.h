#pragma once

// What a parent reads from the block after a run. The block holds no device
// count and the subprogram clears nothing it does not own, so the parent
// fills the whole block with kBlockFill first: a name field the run wrote
// always holds a terminator, one it did not write holds none; a word the run
// did not write still reads kUnwrittenWord.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvizil/camsub_block.h"
#include "orvizil/camsub_client.h"

namespace camsub::client {

inline constexpr std::uint8_t kBlockFill = 0xA5;
inline constexpr std::uint32_t kUnwrittenWord = 0xA5A5A5A5u;

struct DecodedText {
    std::string bytes;  // up to the terminator, or the whole field when it has none
    bool terminated = false;
};

struct DecodedDevice {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t ChiID = 0;
    std::uint16_t nDevType = 0;
    std::uint8_t chUser = 0;
    DecodedText name;
    DecodedText serialNumber;
};

struct DecodedBlock {
    std::int32_t resultCode = 0;
    std::int32_t successFlag = 0;
    std::int32_t deviceNo = 0;
    std::string statusText;  // UTF-8, up to its terminator; empty when it has none
    CamsubClientStatus status = CAMSUB_CLIENT_STATUS_NONE;
    bool isUsb30Known = false;
    std::int32_t isUsb30 = 0;
    bool pTypeKnown = false;
    std::int32_t pType = 0;
    std::vector<DecodedDevice> devices;  // the slots the run wrote, in order
};

using BlockBytes = std::span<const std::uint8_t, CAMSUB_BLOCK_SIZE>;

DecodedBlock decodeBlock(BlockBytes block);

// The known value of a status text (up to its terminator).
CamsubClientStatus classifyStatus(std::u16string_view text);

}  // namespace camsub::client
