#pragma once

#include <span>
#include <string_view>

#include "common/console_writers.h"
#include "common/run_options.h"

namespace camsub {

// Reads the arguments (element 0, the program name, is never looked at).
// Prints "Opening shared memory: %s\n" for each -s taken; nothing else.
RunOptions parseOptions(std::span<const std::u16string_view> arguments, ConsoleWriters& console);

}  // namespace camsub
