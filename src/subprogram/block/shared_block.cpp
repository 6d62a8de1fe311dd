/*
 * Writes the header, status text and outcome words of the result block in place.
 */
#include "block/shared_block.h"

#include <algorithm>

namespace camsub {

void initBlockHeader(SharedBlock& block, std::int32_t deviceNo) {
    block.DeviceNo = deviceNo;
    block.resultCode = kOutcomeSuccess;
    block.successFlag = 0;
    block.reserved0 = 0;
    setStatusText(block, status::kStarted);
}

void setStatusText(SharedBlock& block, std::u16string_view text) {
    // One unit is kept back for the terminator: a 300-unit text stores 255 units and its
    // terminator lands at index 255.
    constexpr std::size_t kMaxUnits = CAMSUB_STATUS_TEXT_UNITS - 1;
    // find() gives npos when the text has no zero unit, and min() turns that into the full size.
    const std::size_t textEnd = std::min(text.find(u'\0'), text.size());
    const std::size_t count = std::min(textEnd, kMaxUnits);
    std::copy_n(text.begin(), count, block.statusText);
    block.statusText[count] = u'\0';
}

void setOutcome(SharedBlock& block, Outcome outcome) {
    block.resultCode = outcome;
    block.successFlag = outcome == kOutcomeSuccess ? 1 : 0;
}

}  // namespace camsub
