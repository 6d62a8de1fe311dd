#include <string_view>
#include <vector>

#include "driver/run.h"
#include "fault/win32/fault_report.h"
#include "orvizil/camsub_run_note.h"
#include "platform/win32/win32_services.h"

// The run note, exported by name so that the parent of a hung run can read
// where the run is from the process's memory. A global of fixed content: it
// costs the start-up nothing.
extern "C" {
__declspec(dllexport) CamsubRunNote CAMSUB_RUN_NOTE_SYMBOL = CAMSUB_RUN_NOTE_INITIALIZER;
}

// The Windows entry and the composition root: hands the UTF-16 arguments and the Win32 services to the
// run driver, and returns the exit code it decides. A fault is reported and ends the process with its own
// code (fault/win32/fault_report.h).
int wmain(int argc, wchar_t** argv) {
    camsub::platform::win32::Win32Platform win32(CAMSUB_RUN_NOTE_SYMBOL);
    camsub::fault::win32::installFaultReport(CAMSUB_RUN_NOTE_SYMBOL);

    std::vector<std::u16string_view> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));

    camsub::platform::Platform os = win32.platform();
    return static_cast<int>(camsub::runSubprogram(arguments, os));
}
