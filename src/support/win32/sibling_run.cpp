#include "support/win32/sibling_run.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>

#include "process/command_line.h"
#include "process/win32/process_runner.h"
#include "winapi/paths.h"
#include "winapi/scoped_handle.h"
#include "winapi/wide_text.h"

namespace camsub::support::win32 {
namespace {

// Called while the parent still runs, so its id names it and its children alone.
void endChildrenOf(std::uint32_t parentId) {
    const winapi::ScopedFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID != parentId || entry.th32ProcessID == parentId) continue;
        const winapi::ScopedKernelHandle child(::OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
        if (child.valid()) ::TerminateProcess(child.get(), process::kTerminatedExitCode);
    }
}
}  // namespace

process::ProcessResult runSibling(std::wstring_view program, const std::vector<std::u16string>& arguments,
                                  std::uint32_t timeoutMs) {
    process::ProcessRequest request;
    request.program = winapi::join(winapi::ownFolder(), program);
    request.commandLine = winapi::toWide(process::buildCommandLine(winapi::fromWide(request.program), arguments));
    request.timeoutMs = timeoutMs;
    request.beforeTerminating = [](void*, std::uint32_t processId) { endChildrenOf(processId); };
    return process::runProcess(request);
}

std::string whyNoAnswer(const process::ProcessResult& result, std::string_view program, std::uint32_t timeoutMs) {
    const std::string name(program);
    switch (result.end) {
        case process::ProcessEnd::Exited: return {};
        case process::ProcessEnd::TimedOut:
            return name + " did not finish within " + std::to_string(timeoutMs / 1000) + " s and was ended";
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
