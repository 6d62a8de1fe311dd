#include <string_view>
#include <vector>

#include "driver/run.h"
#include "platform/win32/win32_services.h"

// The Windows entry and the composition root: hands the UTF-16 arguments and the Win32 services to the
// run driver, and returns the exit code it decides.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::u16string_view> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));

    camsub::platform::win32::Win32Platform win32;
    camsub::platform::Platform os = win32.platform();
    return static_cast<int>(camsub::runSubprogram(arguments, os));
}
