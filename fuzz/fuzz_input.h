#pragma once

// Turns a fuzzer's bytes into the inputs the logic takes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::fuzz {

// Little-endian UTF-16 units; an odd last byte is dropped.
inline std::u16string utf16Units(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    text.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }
    return text;
}

// Arguments separated by a zero unit, as they would sit in a command line block.
inline std::vector<std::u16string> splitArguments(std::u16string_view units) {
    std::vector<std::u16string> arguments;
    std::size_t start = 0;
    while (start <= units.size()) {
        const std::size_t end = std::min(units.find(u'\0', start), units.size());
        arguments.emplace_back(units.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

}  // namespace camsub::fuzz
