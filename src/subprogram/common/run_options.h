#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace camsub {

// The options of one run, read from the command line and read-only afterwards.
struct RunOptions {
    std::int32_t commandNumber = 0;
    std::int32_t deviceNumber = 0;
    std::int32_t restartCount = 0;
    std::optional<std::u16string> relaunchArguments;
    std::optional<std::u16string> blockName;  // present: named mode

    bool namedMode() const { return blockName.has_value(); }
};

}  // namespace camsub
