#pragma once

// Bytes as pairs of upper-case hexadecimal digits, as a scenario's "record"
// setting holds them and the recorder's worker passes the record array on.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::scenario {

std::string hexBytes(const unsigned char* bytes, std::size_t size);

struct HexReading {
    std::vector<unsigned char> bytes;    // those before the first pair that is not one
    std::optional<std::size_t> wrongAt;  // where that pair starts; none when all were read
};

// Pairs of hexadecimal digits of either case, blanks and tabs allowed between pairs.
HexReading readHexBytes(std::string_view text);

}  // namespace camsub::scenario
