#pragma once

// The result block as the logic sees it: the layout shared with the parent,
// the outcome codes, the status texts, and the writes every run makes.

#include <cstdint>
#include <string_view>

#include "orvizil/camsub_block.h"

namespace camsub {

using Outcome = std::int32_t;
inline constexpr Outcome kOutcomeSuccess = CAMSUB_RESULT_SUCCESS;
inline constexpr Outcome kOutcomeLibraryNotLoaded = CAMSUB_RESULT_LIBRARY_NOT_LOADED;
inline constexpr Outcome kOutcomeFailure = CAMSUB_RESULT_FAILURE;

namespace status {
inline constexpr std::u16string_view kStarted = CAMSUB_STATUS_STARTED(u);
inline constexpr std::u16string_view kLibraryLoadFailed = CAMSUB_STATUS_LIBRARY_LOAD_FAILED(u);
inline constexpr std::u16string_view kDone = CAMSUB_STATUS_DONE(u);
inline constexpr std::u16string_view kMainApplicationEnded = CAMSUB_STATUS_MAIN_APPLICATION_ENDED(u);
inline constexpr std::u16string_view kMainApplicationStarted = CAMSUB_STATUS_MAIN_APPLICATION_STARTED(u);
inline constexpr std::u16string_view kDeviceListDone = CAMSUB_STATUS_DEVICE_LIST_DONE(u);
}  // namespace status

// Device number, cleared result words and reserved word, then "処理開始".
// Nothing else: the data fields keep what the parent or an earlier run left.
void initBlockHeader(SharedBlock& block, std::int32_t deviceNo);

// Copies the text up to its first zero unit, at most 255 units, and ends it
// with a zero unit. The units behind that terminator are left as they are.
void setStatusText(SharedBlock& block, std::u16string_view text);

// resultCode, then successFlag: the parent reads the flag as "the code is final".
void setOutcome(SharedBlock& block, Outcome outcome);

}  // namespace camsub
