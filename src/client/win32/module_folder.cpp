/*
 * Gets the running program's own module path and drops the file name to leave the folder.
 */
#include "client/win32/module_folder.h"

#include "winapi/module_path.h"

namespace camsub::client {

std::filesystem::path programFolder() {
    const std::wstring self = winapi::modulePath(nullptr);
    if (self.empty()) return {};
    return std::filesystem::path(self).parent_path();
}

}  // namespace camsub::client
