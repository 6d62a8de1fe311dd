/*
 * Binds two shell functions at run time, keeping each library loaded in a member for later calls.
 * Text is converted to wide strings on the way in, and paths are converted back on the way out.
 */
#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <vector>

#include "platform/win32/win32_services.h"
#include "winapi/wide_text.h"
#include "winapi/system_function.h"

namespace camsub::platform::win32 {

std::u16string Win32Shell::removeFileSpec(std::u16string_view path) {
    // A failed load leaves the member invalid, so the next call tries again.
    if (!shlwapi_.valid()) shlwapi_ = winapi::loadSystemLibrary(L"shlwapi.dll");
    const auto pathRemoveFileSpecW = CAMSUB_SYSTEM_FUNCTION(shlwapi_.get(), PathRemoveFileSpecW);
    // PathRemoveFileSpecW edits its argument in place and needs a terminator, which a view does
    // not promise.
    std::vector<wchar_t> buffer(path.begin(), path.end());
    buffer.push_back(L'\0');
    // Without the function the path is returned whole.
    if (pathRemoveFileSpecW != nullptr) pathRemoveFileSpecW(buffer.data());
    return fromWide(buffer.data());
}

std::intptr_t Win32Shell::execute(std::u16string_view verb, std::u16string_view file, std::u16string_view parameters,
                                  std::u16string_view directory, int showCommand) {
    if (!shell32_.valid()) shell32_ = winapi::loadSystemLibrary(L"shell32.dll");
    const auto shellExecuteW = CAMSUB_SYSTEM_FUNCTION(shell32_.get(), ShellExecuteW);
    // 0 is what the shell itself answers when it is out of resources.
    if (shellExecuteW == nullptr) return 0;
    const HINSTANCE result = shellExecuteW(nullptr, toWide(verb).c_str(), toWide(file).c_str(),
                                           toWide(parameters).c_str(), toWide(directory).c_str(), showCommand);
    // This HINSTANCE is a status number, not a module to release.
    return reinterpret_cast<std::intptr_t>(result);
}

}  // namespace camsub::platform::win32
