#pragma once

// What a parent reads from the block after a run. The block holds no device
// count, no sign of which fields a run wrote and no sign of whether the run
// finished: the subprogram clears nothing it does not own and writes its
// outcome last. So the parent compares the block with what it held when the
// run started: a field that changed was written by the run, and the order of
// the run's writes tells the rest (a later write means every earlier one was
// made). The library fills its own block so that every write changes what it
// writes over: kBlockFill everywhere, which is no value a run writes, and in
// IsUSB30 and PType, where a camera library may answer any value, a fresh
// value for each run.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvizil/camsub_block.h"
#include "orvizil/camsub_client.h"

namespace camsub::client {

inline constexpr std::uint8_t kBlockFill = 0xA5;

using BlockBytes = std::span<const std::uint8_t, CAMSUB_BLOCK_SIZE>;
using BlockImage = std::array<std::uint8_t, CAMSUB_BLOCK_SIZE>;

// The library's fill for one run: kBlockFill, and in IsUSB30 and PType two
// words made from `seed` (the time and the process, say), which no camera
// library can know in advance.
BlockImage freshFill(std::uint64_t seed);

// What the block held when the run started.
struct BlockBefore {
    BlockBytes bytes;
    // The library's own fill (freshFill): a field the run did not change it
    // did not write. A caller's block may hold what a run writes, so a field
    // left as it was may have been written again: that is not known.
    bool ownFill = false;
};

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

// Each field as the run left it; a field the run did not write (or of which
// that is not known) holds its zero value.
struct DecodedBlock {
    std::uint32_t written = 0;  // CAMSUB_CLIENT_WROTE_* bits
    std::uint32_t unknown = 0;  // fields of which it is not known whether the run wrote them
    bool complete = false;      // the run wrote its outcome, its last write
    std::int32_t resultCode = 0;
    std::int32_t successFlag = 0;
    std::int32_t deviceNo = 0;
    std::string statusText;  // UTF-8, up to its terminator
    CamsubClientStatus status = CAMSUB_CLIENT_STATUS_NONE;
    std::int32_t isUsb30 = 0;
    std::int32_t pType = 0;
    std::vector<DecodedDevice> devices;  // the slots the run wrote, in order
};

DecodedBlock decodeBlock(const BlockBefore& before, BlockBytes after);

// The known value of a status text (up to its terminator).
CamsubClientStatus classifyStatus(std::u16string_view text);

}  // namespace camsub::client
