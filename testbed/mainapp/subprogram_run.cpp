#include "subprogram_run.h"

#include <windows.h>

#include <vector>

#include "child_process.h"
#include "text_encoding.h"

namespace camsub::mainapp {

std::optional<SubprogramRun> startRestart(const MainAppOptions& options, const std::filesystem::path& folder,
                                          std::wstring& error) {
    const std::wstring blockName = L"Local\\orviZIL-camsub-" + std::to_wstring(::GetCurrentProcessId());
    std::string blockError;
    std::optional<parent::ParentBlock> block =
        parent::ParentBlock::create(parent::BlockRequest{blockName, parent::MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, std::nullopt}, blockError);
    if (!block) {
        error = L"block " + blockName + L": " + parent::fromUtf8(blockError);
        return std::nullopt;
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::filesystem::path outputFile = folder / L"orviZILCAMSub.log";
    parent::OwnedHandle output(::CreateFileW(outputFile.c_str(), FILE_APPEND_DATA,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output.valid()) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output.get();
        startup.hStdError = output.get();
    }

    const std::filesystem::path program = folder / L"orviZILCAMSub.exe";
    const std::vector<std::wstring> arguments{
        L"-c4", L"-p", options.arguments, L"-r" + std::to_wstring(options.restartCount), L"-s", blockName};
    std::wstring commandLine = parent::buildCommandLine(program, arguments);
    std::wstring mutableLine = commandLine;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, output.valid() ? TRUE : FALSE,
                          CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &started)) {
        error = commandLine + L": error " + std::to_wstring(::GetLastError());
        return std::nullopt;
    }
    ::CloseHandle(started.hThread);
    return SubprogramRun{std::move(*block), parent::OwnedHandle(started.hProcess), std::move(commandLine)};
}

std::wstring describeEnd(const SubprogramRun& run) {
    DWORD exitCode = 0;
    ::GetExitCodeProcess(run.process.get(), &exitCode);
    std::wstring text = L"exit code " + std::to_wstring(exitCode);
    if (const std::optional<SharedBlock> block = run.block.block()) {
        const auto* status = reinterpret_cast<const wchar_t*>(block->statusText);
        text += L", result code " + std::to_wstring(block->resultCode) + L", status " +
                std::wstring(status, ::wcsnlen(status, CAMSUB_STATUS_TEXT_UNITS));
    }
    return text;
}

}  // namespace camsub::mainapp
