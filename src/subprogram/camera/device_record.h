#pragma once

// One camera as the library describes it: a 590-byte record, little-endian,
// with no padding. It is read byte by byte at the offsets of the camera
// library's header, never through a struct whose layout the compiler would
// choose.

#include <cstddef>
#include <string>

#include "block/shared_block.h"
#include "orvizil/camsub_camera_library.h"

namespace camsub::camera {

inline constexpr std::size_t kDeviceRecordSize = CAMSUB_DEVICE_RECORD_SIZE;

// Fills every slot field but the reserved bytes from the record. Texts are
// copied up to and including their terminator, so the slot's bytes behind it
// keep what they held; a text with no terminator inside its record field is
// cut to fill the slot field with one. The name ends at its first ':'.
// Reads nothing outside the record's fields, writes nothing outside the slot's.
void copyDeviceRecord(const unsigned char* record, DeviceSlot& slot);

// "%04X:%04X %s chUser %01X ChiID %d, nDevType %d SN: %s\n" from a filled slot.
std::string deviceLine(const DeviceSlot& slot);

}  // namespace camsub::camera
