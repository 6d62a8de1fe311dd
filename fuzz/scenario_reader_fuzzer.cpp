// Arbitrary bytes as a scenario file, through the simulator's reader: a
// customer's recording reaches it in a support bundle. Checked: no read
// outside the text (the sanitizer), a bounded scenario whenever one is
// accepted (no more cameras than a recording holds, every record and text
// within its field, the readable list within the records, faults only on
// exports or the unload), and otherwise a reason that names a line of the text.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orvizil/camsub_camera_library.h"
#include "scenario/scenario_reader.h"

namespace {

using namespace camsub::scenario;

bool isFaultName(const std::string& name) {
    static const char* const kExports[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;
    return name == kUnloadFault || std::find(std::begin(kExports), std::end(kExports), name) != std::end(kExports);
}

void checkBounds(const Scenario& scenario) {
    if (scenario.cameras.size() > static_cast<std::size_t>(kMostCameras)) std::abort();
    for (const Camera& camera : scenario.cameras) {
        if (camera.record && camera.record->size() > CAMSUB_DEVICE_RECORD_SIZE) std::abort();
        if (camera.name.size() >= CAMSUB_RECORD_NAME_SIZE || camera.serial.size() >= CAMSUB_RECORD_SN_SIZE)
            std::abort();
    }
    if (scenario.listBytes && *scenario.listBytes > scenario.cameras.size() * CAMSUB_DEVICE_RECORD_SIZE) std::abort();
    for (const auto& [name, fault] : scenario.faults) {
        if (!isFaultName(name)) std::abort();
    }
    if (scenario.pendingAnswers < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ScenarioReading reading = readScenario(text);
    if (reading.scenario) {
        if (!reading.error.empty()) std::abort();
        checkBounds(*reading.scenario);
        return 0;
    }
    const std::size_t colon = reading.error.find(": ");
    if (colon == std::string::npos || colon == 0) std::abort();
    const unsigned long line = std::strtoul(reading.error.substr(0, colon).c_str(), nullptr, 10);
    const auto lines = static_cast<unsigned long>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (line < 1 || line > lines) std::abort();
    return 0;
}
