#include "appctl/relaunch_parameters.h"

#include <algorithm>

#include "text/decimal.h"
#include "text/utf16.h"
#include "orvizil/camsub_main_application.h"

namespace camsub::appctl {
namespace {

constexpr std::u16string_view kRestartMarker = CAMSUB_RESTART_MARKER(u);
// Taken out instead only when the text holds no restart marker.
constexpr std::u16string_view kAlternativeRestartMarker = u"-rb";
constexpr std::size_t kMarkerUnits = kRestartMarker.size() + 1;  // the marker and the one unit after it

}  // namespace

std::u16string boundedArgumentsCopy(std::u16string_view relaunchArguments) {
    const std::u16string_view text = relaunchArguments.substr(0, relaunchArguments.find(u'\0'));
    std::size_t length = std::min(text.size(), kArgumentsCopyUnits);
    // A cut between the two units of a surrogate pair would hand the main
    // application half a character; the cut goes before the pair instead.
    if (length < text.size() && isHighSurrogate(text[length - 1]) && isLowSurrogate(text[length])) --length;
    return std::u16string(text.substr(0, length));
}

std::u16string removeRestartMarker(std::u16string_view arguments) {
    std::u16string text(arguments);
    std::size_t marker = text.find(kRestartMarker);
    if (marker == std::u16string::npos) marker = text.find(kAlternativeRestartMarker);
    if (marker != std::u16string::npos) text.erase(marker, std::min(kMarkerUnits, text.size() - marker));
    return text;
}

std::u16string relaunchParameters(std::u16string_view relaunchArguments, std::int32_t restartCount) {
    // Widened so that no restart count can overflow when counted on.
    const std::int64_t nextCount = static_cast<std::int64_t>(restartCount) + 1;
    return removeRestartMarker(boundedArgumentsCopy(relaunchArguments)) + u" " + std::u16string(kRestartMarker) +
           decimal(nextCount);
}

}  // namespace camsub::appctl
