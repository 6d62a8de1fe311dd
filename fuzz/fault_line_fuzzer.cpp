// Arbitrary bytes as the subprogram's standard error, through the client's
// fault-line reader: a camera library can write anything there. Checked: no
// read outside the text (the sanitizer); a place is read only from a line
// that begins as the subprogram's own, its export one of the camera library's
// own names; and the line the subprogram's fault report writes for that place
// is read back as the same.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/fault_line_reading.h"
#include "fault/fault_line.h"
#include "orvizil/camsub_camera_library.h"

namespace {

const char* const kExports[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;

constexpr std::string_view kLineStart = "orviZILCAMSub: fault ";

bool beginsALine(std::string_view text, std::string_view start) {
    for (std::size_t at = text.find(start); at != std::string_view::npos; at = text.find(start, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') return true;
    }
    return false;
}

bool isExportName(const char* name) {
    return std::any_of(std::begin(kExports), std::end(kExports),
                       [&](const char* known) { return std::string_view(known) == name; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view errorOutput(reinterpret_cast<const char*>(data), size);
    const std::optional<camsub::client::FaultPlace> place = camsub::client::readFaultLine(errorOutput);
    if (!place) return 0;
    if (place->cameraExport != nullptr && !isExportName(place->cameraExport)) std::abort();
    if (!beginsALine(errorOutput, kLineStart)) std::abort();

    camsub::fault::FaultFacts facts;
    facts.code = 0xC0000005;
    facts.cameraExport = place->cameraExport;
    facts.command = place->command;
    facts.device = place->device;
    const camsub::fault::FaultLine line = camsub::fault::formatFaultLine(facts);
    const std::optional<camsub::client::FaultPlace> again = camsub::client::readFaultLine(line.text());
    if (!again || again->command != place->command || again->device != place->device) std::abort();
    if ((again->cameraExport == nullptr) != (place->cameraExport == nullptr)) std::abort();
    if (again->cameraExport != nullptr && std::string_view(again->cameraExport) != place->cameraExport) std::abort();
    return 0;
}
