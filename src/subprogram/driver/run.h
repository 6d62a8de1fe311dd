#pragma once

#include <span>
#include <string_view>

#include "platform/platform.h"

namespace camsub {

// The process exit code says only whether the block was reached; the outcome
// of the command is in the block.
enum class ExitCode : int {
    BlockReached = 0,
    BlockNotOpened = 1,
    BlockNotMapped = 2,
};

// One whole run: options, block, command, final report, release.
ExitCode runSubprogram(std::span<const std::u16string_view> arguments, platform::Platform& os);

}  // namespace camsub
