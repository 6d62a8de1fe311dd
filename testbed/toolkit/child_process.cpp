#include "toolkit/child_process.h"

#include <windows.h>

#include "toolkit/command_line.h"
#include "toolkit/text_encoding.h"
#include "winapi/scoped_handle.h"

namespace camsub::testbed {
namespace {

struct Pipe {
    winapi::ScopedKernelHandle read;
    winapi::ScopedKernelHandle write;  // inheritable: the child's end
};

bool createPipe(Pipe& pipe) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(pipe.read.put(), pipe.write.put(), &inheritable, 0)) return false;
    return ::SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

// Takes what is waiting in the pipe without blocking. Reading stops at what
// is there rather than at end of file, because a process the child started
// may have inherited the write end and keep it open.
void drainAvailable(HANDLE pipe, std::string& into, const std::function<void(std::string_view)>& onChunk) {
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (!::ReadFile(pipe, chunk.data(), available, &read, nullptr) || read == 0) return;
        chunk.resize(read);
        into += chunk;
        if (onChunk) onChunk(chunk);
    }
}

bool isExceptionStatus(std::uint32_t code) { return code >= 0xC0000000u; }

// Termination is asynchronous; a process that does not end even then is left
// to the system rather than allowed to hang the parent.
constexpr DWORD kTerminationWaitMs = 10000;

}  // namespace

ChildResult runChild(const ChildRequest& request) {
    ChildResult result;
    Pipe out;
    Pipe err;
    if (!createPipe(out) || !createPipe(err)) {
        result.failure = "CreatePipe failed (error " + std::to_string(::GetLastError()) + ")";
        return result;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    winapi::ScopedFileHandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                  OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = out.write.get();
    startup.hStdError = err.write.get();

    std::wstring commandLine = buildCommandLine(request.program, request.arguments);
    const std::wstring folder = request.workingDirectory.wstring();
    PROCESS_INFORMATION started{};
    // No crash dialog for the child: a crash must end it, not wait for a click.
    const UINT previousMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const BOOL created = ::CreateProcessW(request.program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          0, nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started);
    ::SetErrorMode(previousMode);
    if (!created) {
        result.failure = "CreateProcessW of \"" + toUtf8(request.program.wstring()) + "\" failed (error " +
                         std::to_string(::GetLastError()) + ")";
        return result;
    }
    winapi::ScopedKernelHandle process(started.hProcess);
    winapi::ScopedKernelHandle thread(started.hThread);
    // Only the child holds the write ends now.
    out.write.reset();
    err.write.reset();
    nul.reset();

    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(request.timeout.count());
    bool timedOut = false;
    for (;;) {
        const DWORD waited = ::WaitForSingleObject(process.get(), 5);
        drainAvailable(out.read.get(), result.output, request.onOutput);
        drainAvailable(err.read.get(), result.errorOutput, nullptr);
        if (waited != WAIT_TIMEOUT) break;
        if (::GetTickCount64() >= deadline) {
            ::TerminateProcess(process.get(), kTerminatedExitCode);
            ::WaitForSingleObject(process.get(), kTerminationWaitMs);
            timedOut = true;
            break;
        }
    }
    // Everything the child wrote before it ended is in the pipes by now.
    drainAvailable(out.read.get(), result.output, request.onOutput);
    drainAvailable(err.read.get(), result.errorOutput, nullptr);

    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.get(), &exitCode);
    result.exitCode = exitCode;
    if (timedOut) {
        result.end = ChildEnd::TimedOut;
    } else if (isExceptionStatus(exitCode)) {
        result.end = ChildEnd::Crashed;
    } else {
        result.end = ChildEnd::Exited;
    }
    return result;
}

std::string_view childEndName(ChildEnd end) {
    switch (end) {
        case ChildEnd::Exited: return "exited";
        case ChildEnd::Crashed: return "crashed";
        case ChildEnd::TimedOut: return "timed-out";
        case ChildEnd::NotStarted: return "not-started";
    }
    return "?";
}

}  // namespace camsub::testbed
