/*
 * Hands each typed call to one of two assembly thunks. The argument travels as its 32 raw bits: an
 * int32_t of -1 becomes the word 0xFFFFFFFF, and a pointer becomes its address.
 */
#include <cstdint>

#include "foreign_call/foreign_call.h"
#include "foreign_call/x86_thunks.h"

static_assert(sizeof(void*) == sizeof(std::uint32_t), "this file is for 32-bit targets only");

namespace camsub::foreign_call {

std::int32_t callWithInt32(ExportAddress function, std::int32_t argument) {
    return camsub_x86_call_with_word(function, static_cast<std::uint32_t>(argument));
}

std::int32_t callWithPointer(ExportAddress function, void** argument) {
    return camsub_x86_call_with_word(function, reinterpret_cast<std::uintptr_t>(argument));
}

std::int32_t callWithNothing(ExportAddress function) { return camsub_x86_call_with_nothing(function); }

}  // namespace camsub::foreign_call
