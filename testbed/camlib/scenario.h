#pragma once

// What the camera-library simulator answers, as read from its scenario file.
// The format is described in the project README ("Camera-library simulator").

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

struct Scenario {
    std::int32_t pendingAnswers = 0;       // ORVI_GetDeviceNum answers -1 this often first
    std::optional<std::int32_t> count;     // default: the number of cameras
    std::vector<Camera> cameras;
    bool nullList = false;                 // ORVI_GetDeviceList leaves the pointer null
    std::map<std::string, Fault> faults;   // by export name

    std::int32_t deviceCount() const { return count.value_or(static_cast<std::int32_t>(cameras.size())); }
    std::optional<Fault> faultOf(std::string_view exportName) const;
};

struct ScenarioError {
    int line;
    std::string message;
};

std::variant<Scenario, ScenarioError> parseScenario(std::string_view text);

// The array ORVI_GetDeviceList hands back: 590 bytes per camera, every byte
// that no field sets (text tails included) 0xCC, so a reader that copies more
// than a text and its terminator shows it.
std::vector<unsigned char> buildDeviceRecords(const std::vector<Camera>& cameras);

inline constexpr std::size_t kRecordSize = 590;
inline constexpr std::size_t kNameField = 512;
inline constexpr std::size_t kSerialField = 65;
// What fills a text field behind an unterminated text.
inline constexpr char kUnterminatedPadding = '=';

}  // namespace camlib
