/*
 * Builds the main application's full path from the folder of this program's own executable and
 * hands it to the shell together with the relaunch parameters. A missing own path or folder ends
 * the attempt before the shell is called.
 */
#include "appctl/relaunch.h"

#include "appctl/relaunch_parameters.h"

namespace camsub::appctl {
namespace {

constexpr int kShowNormal = 1;  // SW_SHOWNORMAL
// The shell's results up to this value are error codes.
constexpr std::int32_t kHighestShellError = 32;

std::u16string pathInFolder(std::u16string_view folder, std::u16string_view file) {
    std::u16string path(folder);
    // back() needs a non-empty folder, which the caller has made sure of; a folder such as "C:\"
    // already ends in a separator and gets no second one.
    if (path.back() != u'\\' && path.back() != u'/') path += u'\\';
    return path + std::u16string(file);
}

}  // namespace

bool relaunchMainApplication(platform::Platform& os, const std::optional<std::u16string>& relaunchArguments,
                             std::int32_t restartCount) {
    const std::u16string ownPath = os.processes.ownExecutablePath(kOwnPathUnits);
    if (ownPath.empty()) return false;
    const std::u16string folder = os.shell.removeFileSpec(ownPath);
    if (folder.empty()) return false;

    const std::u16string parameters = relaunchParameters(relaunchArguments.value_or(std::u16string()), restartCount);
    const std::intptr_t result =
        os.shell.execute(u"open", pathInFolder(folder, kMainApplicationFile), parameters, folder, kShowNormal);
    // A result of 32 still counts as a failure, 33 is the first success.
    return static_cast<std::int32_t>(result) > kHighestShellError;
}

}  // namespace camsub::appctl
