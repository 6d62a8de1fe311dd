/*
 * Starts the subprogram for one restart and later puts its end into words. The shared block is
 * created first, because the command line names it and the new process may look for it at once.
 * The returned SubprogramRun owns the block and the process handle, and describeSubprogramEnd
 * reads both, so it has to be called while the run still exists.
 */
#include "subprogram_run.h"

#include <windows.h>

#include "toolkit/program_folder.h"
#include "restart_command.h"
#include "toolkit/text_encoding.h"

namespace camsub::mainapp {

using testbed::concat;
using testbed::Failure;
using testbed::toUtf8;

testbed::Result<SubprogramRun> startSubprogramRun(const MainAppOptions& options, const std::filesystem::path& folder) {
    const std::wstring blockName = L"Local\\orviZIL-camsub-" + std::to_wstring(::GetCurrentProcessId());
    auto block = testbed::ParentBlock::create(
        testbed::BlockRequest{blockName, testbed::MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, std::nullopt});
    if (!block) return Failure{concat("block ", toUtf8(blockName), ": ", block.reason())};

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::filesystem::path outputFile = folder / L"orviZILCAMSub.log";
    // The child inherits its own copy of this handle, so closing ours on return does not cut off
    // its output.
    const winapi::ScopedFileHandle output(::CreateFileW(outputFile.c_str(), FILE_APPEND_DATA,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                        &inheritable, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // A log file that cannot be opened does not stop the run. The child then starts without
    // redirected output and inherits no handles.
    if (output.valid()) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output.get();
        startup.hStdError = output.get();
    }

    const std::filesystem::path program = folder / testbed::kSubprogramFile;
    std::wstring commandLine = restartCommandLine(program, options, blockName);
    // CreateProcessW may write into the buffer it is given, so it gets a copy and commandLine
    // stays intact for the error text and the result.
    std::wstring mutableLine = commandLine;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, output.valid() ? TRUE : FALSE,
                          CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &started)) {
        return Failure{concat(toUtf8(commandLine), ": error ", std::to_string(::GetLastError()))};
    }
    // Nothing needs the thread handle, so it is closed on return, while the process handle moves
    // into the result to be waited on.
    const winapi::ScopedKernelHandle thread(started.hThread);
    return SubprogramRun{std::move(*block), winapi::ScopedKernelHandle(started.hProcess), std::move(commandLine)};
}

std::wstring describeSubprogramEnd(const SubprogramRun& run) {
    // For a process that is still running Windows reports 259 (STILL_ACTIVE), so the code means
    // something only after the end.
    DWORD exitCode = 0;
    ::GetExitCodeProcess(run.process.get(), &exitCode);
    std::wstring text = L"exit code " + std::to_wstring(exitCode);
    if (const std::optional<SharedBlock> block = run.block.block()) {
        const auto* status = reinterpret_cast<const wchar_t*>(block->statusText);
        // wcsnlen stops at the field's size, so a status text that fills the field without a
        // terminating null is not read past its end.
        text += L", result code " + std::to_wstring(block->resultCode) + L", status " +
                std::wstring(status, ::wcsnlen(status, CAMSUB_STATUS_TEXT_UNITS));
    }
    return text;
}

}  // namespace camsub::mainapp
