#pragma once

// A camera library for the fake loader. Its exports are real functions with
// the library's call shapes; they answer from one scripted state and record
// each call, with its argument, in the fake platform's call log, so a test
// sees library calls in order with the console lines and the release steps.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace camsub::testing {

enum CameraExport : unsigned {
    kIsUsb30 = 1u << 0,
    kGetPType = 1u << 1,
    kIsCameraReady = 1u << 2,
    kGetDeviceNum = 1u << 3,
    kGetDeviceList = 1u << 4,
    kNoExports = 0,
    kAllExports = (1u << 5) - 1,
};

struct CameraScript {
    std::int32_t isUsb30 = 0;
    std::int32_t pType = 0;
    // ORVI_GetDeviceNum answers these in turn, then the last one for ever.
    std::vector<std::int32_t> deviceNumAnswers{0};
    std::int32_t listCount = 0;
    // What ORVI_GetDeviceList stores through its argument.
    const unsigned char* records = nullptr;
};

// Makes "ORVIZIL_CAM.dll" loadable with the chosen exports. The exports are
// plain functions sharing one state, so only one of these may exist at a time.
class ScriptedCameraLibrary {
public:
    ScriptedCameraLibrary(platform::fake::FakePlatform& fake, unsigned exports);
    ~ScriptedCameraLibrary();
    ScriptedCameraLibrary(const ScriptedCameraLibrary&) = delete;
    ScriptedCameraLibrary& operator=(const ScriptedCameraLibrary&) = delete;

    CameraScript script;
    platform::fake::CallLog& calls;
    // What the run's note named at each call: the export, or "outside".
    std::vector<std::string> notedAtCalls;
    const platform::RunNote& note;
    std::size_t deviceNumCalls = 0;
};

// Device records as the library hands them back: exactly count * CAMSUB_DEVICE_RECORD_SIZE bytes on
// the heap, so the sanitizer sees any read past the last one. Bytes that no
// field sets hold 0xCC, text fields included behind their terminator.
struct RecordFields {
    std::uint16_t productId = 0;
    std::uint16_t vendorId = 0;
    std::string name;  // 512 bytes or more: stored without a terminator
    std::uint16_t chiId = 0;
    std::uint16_t devType = 0;
    std::uint8_t chUser = 0;
    std::string sn;  // 65 bytes or more: stored without a terminator
};

class DeviceRecords {
public:
    explicit DeviceRecords(const std::vector<RecordFields>& records);
    const unsigned char* data() const { return bytes_.data(); }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace camsub::testing
