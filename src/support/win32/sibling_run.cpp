#include "support/win32/sibling_run.h"

#include <windows.h>

#include <cstdio>

#include "process/command_line.h"
#include "process/win32/process_runner.h"
#include "winapi/paths.h"
#include "winapi/wide_text.h"

namespace camsub::support::win32 {

process::ProcessResult runSibling(std::wstring_view program, const std::vector<std::u16string>& arguments,
                                  std::uint32_t timeoutMs) {
    process::ProcessRequest request;
    request.program = winapi::join(winapi::ownFolder(), program);
    request.commandLine = winapi::toWide(process::buildCommandLine(winapi::fromWide(request.program), arguments));
    request.timeoutMs = timeoutMs;
    // The doctor and the recorder start workers of their own: these end with them.
    request.wholeTree = true;
    return process::runProcess(request);
}

std::string whyNoAnswer(const process::ProcessResult& result, std::string_view program, std::uint32_t timeoutMs) {
    const std::string name(program);
    switch (result.end) {
        case process::ProcessEnd::Exited: return {};
        case process::ProcessEnd::TimedOut:
            // A part's time is whole seconds; what is left of it need not be.
            return name + " did not finish within " +
                   (timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s"
                                          : std::to_string(timeoutMs) + " ms") +
                   " and was ended";
        case process::ProcessEnd::Crashed: {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result.exitCode));
            return name + " crashed with exception " + code;
        }
        case process::ProcessEnd::NotStarted: return name + " could not be started: " + result.failure;
        case process::ProcessEnd::WaitFailed: return name + " could not be waited for: " + result.failure;
    }
    return {};
}

}  // namespace camsub::support::win32
