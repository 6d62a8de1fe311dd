/*
 * Each function casts the untyped export address back to a concrete signature and calls through it
 * directly, so the address must be non-null and really take that argument.
 */
#include "foreign_call/foreign_call.h"

namespace camsub::foreign_call {

std::int32_t callWithInt32(ExportAddress function, std::int32_t argument) {
    return reinterpret_cast<std::int32_t (*)(std::int32_t)>(function)(argument);
}

std::int32_t callWithPointer(ExportAddress function, void** argument) {
    return reinterpret_cast<std::int32_t (*)(void**)>(function)(argument);
}

std::int32_t callWithNothing(ExportAddress function) { return reinterpret_cast<std::int32_t (*)()>(function)(); }

}  // namespace camsub::foreign_call
