// A camera library that answers at once and does nothing else: no file, no
// log, no allocation. Timing a camera command against it measures the
// subprogram and the library load, not a simulator's own work.
#include <cstdint>
#include <cstring>

#include "orvizil/camsub_camera_library.h"

namespace {

constexpr int kCameras = 2;

unsigned char records[kCameras][CAMSUB_DEVICE_RECORD_SIZE];

void fill(unsigned char* record, std::uint16_t vendorId, std::uint16_t productId, const char* name, const char* sn) {
    std::memcpy(record + CAMSUB_RECORD_PRODUCT_ID_OFFSET, &productId, sizeof productId);
    std::memcpy(record + CAMSUB_RECORD_VENDOR_ID_OFFSET, &vendorId, sizeof vendorId);
    std::memcpy(record + CAMSUB_RECORD_NAME_OFFSET, name, std::strlen(name) + 1);
    record[CAMSUB_RECORD_CH_USER_OFFSET] = 0x1;
    std::memcpy(record + CAMSUB_RECORD_SN_OFFSET, sn, std::strlen(sn) + 1);
}

}  // namespace

extern "C" {

__declspec(dllexport) std::int32_t ORVI_IsUSB30(std::int32_t) { return 1; }
__declspec(dllexport) std::int32_t ORVI_GetPType(std::int32_t) { return 7; }
__declspec(dllexport) std::int32_t ORVI_IsCameraReady(std::int32_t) { return 1; }
__declspec(dllexport) std::int32_t ORVI_GetDeviceNum() { return kCameras; }

__declspec(dllexport) std::int32_t ORVI_GetDeviceList(void** list) {
    fill(records[0], 0x2A1B, 0x0010, "ORVI Cam 4K:front", "ZC4K-000117");
    fill(records[1], 0x2A1B, 0x0021, "ORVI Cam HD", "ZCHD-004502");
    *list = records;
    return kCameras;
}
}
