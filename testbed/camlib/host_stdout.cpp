/*
 * Reads the unflushed part of stdout straight from the C runtime's stream fields, without flushing
 * it.
 */
#include "host_stdout.h"

#include <cstdio>

namespace camlib {

std::string hostStdoutPending() {
    const FILE* out = stdout;
    if (out->_base == nullptr || out->_ptr < out->_base) return {};
    return std::string(out->_base, static_cast<std::size_t>(out->_ptr - out->_base));
}

}  // namespace camlib
