#pragma once

// What the camera-library simulator answers, as read from its scenario file.
// The format is described in docs/camera-library-simulator.md.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/result.h"

namespace camlib {

struct Camera {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string name;
    std::string serial;
    std::uint8_t chUser = 0;
    std::uint16_t chiId = 0;
    std::uint16_t devType = 0;
    std::int32_t isUsb30 = 0;
    std::int32_t pType = 0;
    std::int32_t ready = 1;  // what ORVI_IsCameraReady answers; nothing sets it
    bool nameUnterminated = false;
    bool serialUnterminated = false;
};

enum class Fault { Crash, Hang };

// What a hang fault names besides an export: the library's unload (DllMain's
// DLL_PROCESS_DETACH).
inline constexpr std::string_view kUnloadFault = "unload";

struct Scenario {
    std::int32_t pendingAnswers = 0;       // ORVI_GetDeviceNum answers -1 this often first
    std::optional<std::int32_t> count;     // default: the number of cameras
    std::vector<Camera> cameras;
    bool nullList = false;                 // ORVI_GetDeviceList leaves the pointer null
    bool announceUnload = false;           // the unload also writes a line to the host's standard output
    std::map<std::string, Fault> faults;   // by export name, or kUnloadFault

    std::int32_t deviceCount() const { return count.value_or(static_cast<std::int32_t>(cameras.size())); }
    std::optional<Fault> faultOf(std::string_view name) const;
};

// The scenario, or the first thing wrong with the text, as "<line>: <reason>".
camsub::testbed::Result<Scenario> parseScenario(std::string_view text);

}  // namespace camlib
