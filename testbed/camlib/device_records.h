#pragma once

// The device record array that ORVI_GetDeviceList hands back, laid out as
// include/orvizil/camsub_camera_library.h describes it.

#include <vector>

#include "scenario.h"

namespace camlib {

// One record per camera, from its fields or its raw bytes. Every byte that no
// field or raw byte sets (text tails included) is 0xCC, so a reader that
// copies more than a text and its terminator shows it.
std::vector<unsigned char> buildDeviceRecords(const std::vector<Camera>& cameras);

// What fills a text field behind an unterminated text.
inline constexpr char kUnterminatedPadding = '=';

}  // namespace camlib
