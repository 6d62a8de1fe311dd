#pragma once

// The thunks of foreign_call_x86.S, cdecl functions for their C++ callers. An
// int32_t and a pointer both travel as one 32-bit stack word.

#include <cstdint>

#include "foreign_call/foreign_call.h"

extern "C" std::int32_t camsub_x86_call_with_word(camsub::foreign_call::ExportAddress function, std::uint32_t word);
extern "C" std::int32_t camsub_x86_call_with_nothing(camsub::foreign_call::ExportAddress function);
