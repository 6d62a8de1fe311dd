#pragma once

// The words of a scenario file, one setting a line: "<word> [value]", a
// camera's settings after its "camera" line, '#' a comment. The simulator
// reads them (docs/camera-library-simulator.md), camsub-record writes them.

#include <cstdint>
#include <string_view>

namespace camsub::scenario {

// No more cameras are recorded, nor read from a scenario, than this: far more
// than the subprogram's four slots, and a bound on what a scenario can make
// the simulator build while it is being loaded.
inline constexpr std::int32_t kMostCameras = 64;

// The file's name, beside the simulator (and by default beside the recorder).
inline constexpr std::u16string_view kScenarioFile = u"ORVIZIL_CAM.scenario";

inline constexpr char kComment = '#';

// The library.
inline constexpr std::string_view kCamera = "camera";
inline constexpr std::string_view kPending = "pending";
inline constexpr std::string_view kCount = "count";
inline constexpr std::string_view kListCount = "list-count";
inline constexpr std::string_view kListBytes = "list-bytes";
inline constexpr std::string_view kAbsent = "absent";
inline constexpr std::string_view kFault = "fault";
inline constexpr std::string_view kAnnounceUnload = "announce-unload";

// A camera.
inline constexpr std::string_view kRecord = "record";
inline constexpr std::string_view kReady = "ready";
inline constexpr std::string_view kUsb30 = "usb30";
inline constexpr std::string_view kPType = "ptype";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kSerial = "sn";
inline constexpr std::string_view kVendor = "vendor";
inline constexpr std::string_view kProduct = "product";
inline constexpr std::string_view kChUser = "chuser";
inline constexpr std::string_view kChiId = "chiid";
inline constexpr std::string_view kDevType = "devtype";

// What follows "fault".
inline constexpr std::string_view kNullList = "null-list";
inline constexpr std::string_view kUnterminatedName = "unterminated-name";
inline constexpr std::string_view kUnterminatedSerial = "unterminated-sn";
inline constexpr std::string_view kCrash = "crash";  // crash EXPORT [KIND]
inline constexpr std::string_view kHang = "hang";    // hang EXPORT | hang unload
// What a hang names besides an export: the library's unload.
inline constexpr std::string_view kUnload = "unload";

}  // namespace camsub::scenario
