#pragma once

// Calls of the camera library's exports. Their names are plain, which fits
// __cdecl and also __stdcall exported through a .def file, and a closed
// library does not say which it uses. On x86 the two differ in who removes
// the arguments, so every export is called through these functions, which
// work with either; on x64 there is one convention and they are plain calls.

#include <cstdint>

namespace camsub::foreign_call {

// An export as the loader hands it back; the type of platform::ExportAddress.
using ExportAddress = void (*)();

std::int32_t callWithInt32(ExportAddress function, std::int32_t argument);
// ORVI_GetDeviceList's shape: the address of the caller's record pointer.
std::int32_t callWithPointer(ExportAddress function, void** argument);
std::int32_t callWithNothing(ExportAddress function);

}  // namespace camsub::foreign_call
