#pragma once

// Bytes as pairs of upper-case hexadecimal digits, as the worker passes the
// record array on and as a scenario's `record` setting holds it.

#include <cstddef>
#include <string>

namespace camsub::record {

inline std::string hexBytes(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

}  // namespace camsub::record
