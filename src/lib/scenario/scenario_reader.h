#pragma once

// What the camera-library simulator answers, as read from its scenario file:
// outside input (a customer's recording travels in a support bundle), read
// within bounds: at most kMostCameras cameras, every number in its field's
// range with at most one sign. The format is described in
// docs/camera-library-simulator.md.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/crash_kind.h"
#include "scenario/scenario_words.h"

namespace camsub::scenario {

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
    std::int32_t ready = 1;  // what ORVI_IsCameraReady answers
    // The record's bytes as they are, from its start (at most a whole record);
    // when given, they replace the fields and the rest of the record is unset.
    std::optional<std::vector<unsigned char>> record;
    bool nameUnterminated = false;
    bool serialUnterminated = false;
};

enum class Fault { Crash, Hang };

// What a hang fault names besides an export: the library's unload (DllMain's
// DLL_PROCESS_DETACH).
inline constexpr std::string_view kUnloadFault = kUnload;

struct Scenario {
    std::int32_t pendingAnswers = 0;    // ORVI_GetDeviceNum answers -1 this often first
    std::optional<std::int32_t> count;  // default: the number of cameras
    std::vector<Camera> cameras;
    bool nullList = false;                        // ORVI_GetDeviceList leaves the pointer null
    bool announceUnload = false;                  // the unload also writes a line to the host's standard output
    std::map<std::string, Fault> faults;          // by export name, or kUnloadFault
    std::set<std::string> absentExports;          // not found by GetProcAddress
    std::optional<std::int32_t> listCount;        // what ORVI_GetDeviceList answers; default: the count
    std::optional<std::size_t> listBytes;         // how much of the record array is readable; default: all
    std::map<std::string, CrashKind> crashKinds;  // how each crash fault crashes

    std::int32_t deviceCount() const { return count.value_or(static_cast<std::int32_t>(cameras.size())); }
    std::int32_t listAnswer() const { return listCount.value_or(deviceCount()); }
    std::optional<Fault> faultOf(std::string_view name) const;
    CrashKind crashKindOf(std::string_view name) const;
};

// The scenario, or the first thing wrong with the text.
struct ScenarioReading {
    std::optional<Scenario> scenario;
    std::string error;  // without a scenario: "<line>: <reason>"
};

ScenarioReading readScenario(std::string_view text);

}  // namespace camsub::scenario
