/*
 * Finds the running executable's folder from its module path, or an empty path on failure.
 */
#include "toolkit/program_folder.h"

#include "winapi/module_path.h"

namespace camsub::testbed {

std::filesystem::path programFolder() {
    const std::wstring self = winapi::modulePath(nullptr);
    if (self.empty()) return {};
    return std::filesystem::path(self).parent_path();
}

}  // namespace camsub::testbed
