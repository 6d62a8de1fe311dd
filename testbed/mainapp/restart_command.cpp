/*
 * Lists the restart's arguments and leaves the quoting to testbed::buildCommandLine.
 */
#include "restart_command.h"

#include <vector>

#include "toolkit/command_line.h"

namespace camsub::mainapp {

std::wstring restartCommandLine(const std::filesystem::path& subprogram, const MainAppOptions& options,
                                std::wstring_view blockName) {
    // options.arguments is a single element, so it stays one argument after -p even with spaces in
    // it. The count is joined to its switch: 2 gives -r2.
    const std::vector<std::wstring> arguments{L"-c4",
                                              L"-p",
                                              options.arguments,
                                              L"-r" + std::to_wstring(options.restartCount),
                                              L"-s",
                                              std::wstring(blockName)};
    return testbed::buildCommandLine(subprogram, arguments);
}

}  // namespace camsub::mainapp
