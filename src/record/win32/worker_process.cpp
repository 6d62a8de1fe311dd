#include "record/win32/worker_process.h"

#include <windows.h>

#include "process/process_result.h"
#include "winapi/scoped_handle.h"
#include "winapi/wide_text.h"

namespace camsub::record::win32 {
namespace {

constexpr DWORD kPollMs = 5;
// Until the worker's first line, the time a process takes to start, which is
// no part of the library's answer; a loaded machine can take seconds.
constexpr ULONGLONG kStartAllowanceMs = 30000;
// Termination is asynchronous; a worker that does not end even then is left
// to the system rather than allowed to hold the recorder.
constexpr DWORD kTerminationWaitMs = 10000;

// Takes what is waiting in the pipe without blocking; true when anything came.
bool drainAvailable(HANDLE pipe, std::string& into) {
    bool any = false;
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return any;
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (!::ReadFile(pipe, chunk.data(), available, &read, nullptr) || read == 0) return any;
        into.append(chunk, 0, read);
        any = true;
    }
}

bool saidDone(const std::string& output) {
    return output.starts_with("done\n") || output.find("\ndone\n") != std::string::npos;
}

// Arguments are export names and numbers, never blanks or quotes; only the
// program's path is quoted.
std::wstring commandLine(const std::wstring& program, const WorkerTask& task) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::u16string& argument : workerArguments(task)) line += L" " + winapi::toWide(argument);
    return line;
}

}  // namespace

WorkerRun WorkerProcesses::run(const WorkerTask& task) {
    WorkerRun result;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    winapi::ScopedKernelHandle output;
    winapi::ScopedKernelHandle childOutput;
    if (!::CreatePipe(output.put(), childOutput.put(), &inheritable, 0)) return result;
    ::SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);
    winapi::ScopedFileHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               &inheritable, OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = childOutput.get();
    startup.hStdError = nul.get();
    std::wstring line = commandLine(program_, task);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program_.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &started)) {
        return result;
    }
    const winapi::ScopedKernelHandle process(started.hProcess);
    const winapi::ScopedKernelHandle thread(started.hThread);
    childOutput.reset();
    nul.reset();

    ULONGLONG lastHeard = ::GetTickCount64();
    for (;;) {
        const DWORD waited = ::WaitForSingleObject(process.get(), kPollMs);
        if (drainAvailable(output.get(), result.output)) lastHeard = ::GetTickCount64();
        if (waited != WAIT_TIMEOUT) break;
        // A worker that is done may still be unloading the library; what it
        // does then is no part of the recording.
        const bool done = saidDone(result.output);
        const ULONGLONG allowed = result.output.empty() ? kStartAllowanceMs : timeoutMs_;
        if (done || ::GetTickCount64() - lastHeard >= allowed) {
            ::TerminateProcess(process.get(), 0);
            ::WaitForSingleObject(process.get(), kTerminationWaitMs);
            drainAvailable(output.get(), result.output);
            result.end = done ? WorkerEnd::Finished : WorkerEnd::TimedOut;
            return result;
        }
    }
    drainAvailable(output.get(), result.output);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.get(), &exitCode);
    result.exitCode = exitCode;
    result.end = process::isExceptionCode(exitCode) ? WorkerEnd::Crashed : WorkerEnd::Finished;
    return result;
}

}  // namespace camsub::record::win32
