#include "process/win32/process_runner.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>
#include <new>

#include "process/win32/system_error.h"
#include "winapi/scoped_handle.h"

namespace camsub::process {
namespace {

// After the process has ended, what it wrote is in the pipes already; this
// bounds the time spent taking it when some other process keeps writing.
constexpr DWORD kDrainMs = 200;
// Termination is asynchronous; a process that does not end even then is left
// to the system rather than allowed to hang the parent.
constexpr DWORD kTerminationWaitMs = 10000;

// Handles are made inheritable and the process created under this lock, and
// the child's ends closed before it is released, so a run on another thread
// never hands its pipes to this run's child; the error mode is the process's
// own and is set around CreateProcessW under the same lock.
std::mutex launchLock;

std::atomic<std::uint64_t> pipeSerial{0};

// The parent's end of one output pipe, read overlapped so that one thread
// waits for the process and both pipes at once.
class PipeReader {
public:
    PipeReader(std::string& into, bool& cut, std::function<void(std::string_view)> onChunk)
        : into_(into), cut_(cut), onChunk_(std::move(onChunk)) {}
    ~PipeReader() { cancel(); }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // The pipe, and in `childEnd` the writing end for the child (not inheritable yet).
    bool open(winapi::ScopedFileHandle& childEnd) {
        const std::wstring name = L"\\\\.\\pipe\\camsub-client-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(pipeSerial++);
        pipe_ = winapi::ScopedFileHandle(::CreateNamedPipeW(
            name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536, 0, nullptr));
        if (!pipe_.valid()) return false;
        childEnd = winapi::ScopedFileHandle(
            ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!childEnd.valid()) return false;
        event_ = winapi::ScopedKernelHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        return event_.valid();
    }

    HANDLE event() const { return event_.get(); }
    bool pending() const { return pending_; }

    // Reads until a read has to wait or the pipe has ended.
    void read() {
        while (open_ && !pending_) {
            overlapped_ = OVERLAPPED{};
            overlapped_.hEvent = event_.get();
            ::ResetEvent(event_.get());
            if (::ReadFile(pipe_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr, &overlapped_)) {
                pending_ = true;
                complete(FALSE);
                continue;
            }
            if (::GetLastError() == ERROR_IO_PENDING) {
                pending_ = true;
                return;
            }
            open_ = false;  // the last writing end is closed
        }
    }

    // The pending read has finished (its event is set): takes it, reads on.
    void onSignalled() {
        complete(FALSE);
        read();
    }

    // The process has ended: takes what is in the pipe, never waiting for its end.
    void drain() {
        const ULONGLONG until = ::GetTickCount64() + kDrainMs;
        while (open_ && ::GetTickCount64() < until) {
            if (pending_) {
                if (!complete(FALSE)) {
                    DWORD available = 0;
                    if (!::PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &available, nullptr) || available == 0)
                        break;
                    ::WaitForSingleObject(event_.get(), 10);
                    continue;
                }
            }
            read();
        }
        cancel();
    }

private:
    // Takes a finished read; false while it is still pending.
    bool complete(BOOL wait) {
        DWORD count = 0;
        if (!::GetOverlappedResult(pipe_.get(), &overlapped_, &count, wait)) {
            if (::GetLastError() == ERROR_IO_INCOMPLETE) return false;
            pending_ = false;
            open_ = false;
            return true;
        }
        pending_ = false;
        take(count);
        return true;
    }

    void take(DWORD count) {
        const std::string_view chunk(buffer_.data(), count);
        if (onChunk_ && count > 0) onChunk_(chunk);
        const std::size_t room = kOutputLimit - into_.size();
        if (chunk.size() > room) cut_ = true;
        // Output no memory is left for is dropped as output past the limit
        // is: the run goes on to its end, and its process is never abandoned.
        try {
            into_.append(chunk.substr(0, room));
        } catch (const std::bad_alloc&) {
            cut_ = true;
        }
    }

    void cancel() {
        if (!pending_) return;
        ::CancelIoEx(pipe_.get(), &overlapped_);
        complete(TRUE);
        pending_ = false;
    }

    std::string& into_;
    bool& cut_;
    std::function<void(std::string_view)> onChunk_;
    winapi::ScopedFileHandle pipe_;
    winapi::ScopedKernelHandle event_;
    OVERLAPPED overlapped_{};
    std::array<char, 65536> buffer_{};
    bool pending_ = false;
    bool open_ = true;
};

bool makeInheritable(HANDLE handle) {
    return ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != 0;
}

ProcessResult notStarted(std::string what) {
    ProcessResult result;
    result.systemError = ::GetLastError();
    result.failure = std::move(what) + " (" + systemErrorText(result.systemError) + ")";
    return result;
}

}  // namespace

ProcessResult runProcess(const ProcessRequest& request) {
    ProcessResult result;
    PipeReader out(result.output, result.outputCut, request.onOutput);
    PipeReader err(result.errorOutput, result.outputCut, nullptr);
    winapi::ScopedFileHandle outWrite;
    winapi::ScopedFileHandle errWrite;
    if (!out.open(outWrite) || !err.open(errWrite)) return notStarted("the output pipes could not be made");
    winapi::ScopedFileHandle input(
        ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!input.valid()) return notStarted("NUL could not be opened for standard input");

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = outWrite.get();
    startup.hStdError = errWrite.get();
    std::wstring commandLine = request.commandLine;
    PROCESS_INFORMATION started{};
    {
        const std::lock_guard<std::mutex> lock(launchLock);
        if (!makeInheritable(input.get()) || !makeInheritable(outWrite.get()) || !makeInheritable(errWrite.get())) {
            return notStarted("the child's ends of the pipes could not be handed on");
        }
        // No crash dialog for the child: a crash must end it, not wait for a click.
        const UINT previousMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        const BOOL created = ::CreateProcessW(
            request.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
            request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str(), &startup, &started);
        const DWORD error = ::GetLastError();
        ::SetErrorMode(previousMode);
        // Only the child holds the writing ends now.
        outWrite.reset();
        errWrite.reset();
        input.reset();
        if (!created) {
            ::SetLastError(error);
            return notStarted("CreateProcessW failed");
        }
    }
    const winapi::ScopedKernelHandle process(started.hProcess);
    const winapi::ScopedKernelHandle thread(started.hThread);

    out.read();
    err.read();
    const ULONGLONG deadline = ::GetTickCount64() + request.timeoutMs;
    bool timedOut = false;
    for (;;) {
        HANDLE waits[3] = {process.get()};
        PipeReader* readers[3] = {nullptr};
        DWORD count = 1;
        for (PipeReader* reader : {&out, &err}) {
            if (!reader->pending()) continue;
            readers[count] = reader;
            waits[count++] = reader->event();
        }
        DWORD wait = INFINITE;
        if (request.timeoutMs != 0) {
            const ULONGLONG now = ::GetTickCount64();
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        const DWORD signalled = ::WaitForMultipleObjects(count, waits, FALSE, wait);
        if (signalled == WAIT_OBJECT_0) break;
        if (signalled > WAIT_OBJECT_0 && signalled < WAIT_OBJECT_0 + count) {
            readers[signalled - WAIT_OBJECT_0]->onSignalled();
            continue;
        }
        // The time-out, or a wait that failed: either way the process must not outlive the run.
        if (signalled == WAIT_TIMEOUT && request.beforeTerminating) {
            request.beforeTerminating(process.get(), started.dwProcessId);
        }
        ::TerminateProcess(process.get(), kTerminatedExitCode);
        ::WaitForSingleObject(process.get(), kTerminationWaitMs);
        timedOut = true;
        break;
    }
    out.drain();
    err.drain();

    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.get(), &exitCode);
    result.exitCode = exitCode;
    if (timedOut) {
        result.end = ProcessEnd::TimedOut;
    } else if (isExceptionCode(exitCode)) {
        result.end = ProcessEnd::Crashed;
    } else {
        result.end = ProcessEnd::Exited;
    }
    return result;
}

}  // namespace camsub::process
