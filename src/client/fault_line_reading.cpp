/*
 * Finds the first line of a run's error output that starts with the fault prefix and takes from it
 * the command, the device and, where one is named, the camera library's export. readFaultLine
 * tries each position in that line where the place could begin, and placeFrom reads the tail after
 * it, with takeNumber for both numbers. The export comes back as a pointer from the library's own
 * name table, not into the text read.
 */
#include "client/fault_line_reading.h"

#include <algorithm>

#include "orvizil/camsub_camera_library.h"

namespace camsub::client {
namespace {

constexpr std::string_view kPrefix = "orviZILCAMSub: fault ";
constexpr std::string_view kOutside = " outside the camera library";
constexpr std::string_view kCommand = ", command ";
constexpr std::string_view kDevice = ", device ";

std::string_view firstFaultLine(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with(kPrefix)) return line;
        // Without a newline `end` is the text's size, so `at` passes it and the loop stops.
        at = end + 1;
    }
    return {};
}

// A decimal number at the front of `text`, taken off it.
std::optional<std::int32_t> takeNumber(std::string_view& text) {
    std::size_t length = text.starts_with('-') ? 1 : 0;
    const std::size_t first = length;
    std::int64_t value = 0;
    // Ten digits hold every 32-bit value, and the cap keeps the 64-bit sum from overflowing. An
    // eleventh digit stays in the text, where placeFrom refuses it: of device 12345678901 it takes
    // 1234567890 and then finds "1" instead of a comma.
    while (length < text.size() && text[length] >= '0' && text[length] <= '9' && length - first < 10) {
        value = value * 10 + (text[length++] - '0');
    }
    if (length == first) return std::nullopt;
    if (first == 1) value = -value;
    text.remove_prefix(length);
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// ", command C, device D" after the place, and nothing after D but what
// follows it in the line (the dump's part, which starts with a comma).
std::optional<FaultPlace> placeFrom(std::string_view rest, const char* cameraExport) {
    if (!rest.starts_with(kCommand)) return std::nullopt;
    rest.remove_prefix(kCommand.size());
    const std::optional<std::int32_t> command = takeNumber(rest);
    if (!command || !rest.starts_with(kDevice)) return std::nullopt;
    rest.remove_prefix(kDevice.size());
    const std::optional<std::int32_t> device = takeNumber(rest);
    if (!device || !(rest.empty() || rest.starts_with(','))) return std::nullopt;
    return FaultPlace{*command, *device, cameraExport};
}

}  // namespace

std::optional<FaultPlace> readFaultLine(std::string_view errorOutput) {
    const std::string_view line = firstFaultLine(errorOutput);
    if (line.empty()) return std::nullopt;
    static const char* const kExports[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;
    // The place comes before the command; the first one that reads whole counts.
    for (std::size_t at = kPrefix.size(); at < line.size(); ++at) {
        const std::string_view rest = line.substr(at);
        if (rest.starts_with(kOutside)) {
            if (auto place = placeFrom(rest.substr(kOutside.size()), nullptr)) return place;
        }
        if (!rest.starts_with(" in ")) continue;
        for (const char* cameraExport : kExports) {
            const std::string_view name = std::string_view(rest).substr(4);
            // An export whose name begins another's does no harm: placeFrom wants ", command "
            // right after the name, so the shorter one fails and the loop goes on to the longer.
            if (!name.starts_with(cameraExport)) continue;
            if (auto place = placeFrom(name.substr(std::string_view(cameraExport).size()), cameraExport)) return place;
        }
    }
    return std::nullopt;
}

}  // namespace camsub::client
