#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace camsub {

class ConsoleWriters;

struct RunOptions {
    std::int32_t commandNumber = 0;
    std::int32_t deviceNumber = 0;
    std::int32_t restartCount = 0;
    std::optional<std::u16string> relaunchArguments;
    std::optional<std::u16string> blockName;  // present: named mode

    bool namedMode() const { return blockName.has_value(); }
};

// Reads the arguments (element 0, the program name, is never looked at).
// Prints "Opening shared memory: %s\n" for each -s taken; nothing else.
RunOptions parseOptions(std::span<const std::u16string_view> arguments, ConsoleWriters& console);

}  // namespace camsub
