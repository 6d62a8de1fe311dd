#include "process/win32/process_runner.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "process/win32/system_error.h"
#include "winapi/error_mode.h"
#include "winapi/scoped_handle.h"

namespace camsub::process {
namespace {

// No console for the child, so no window and no console host process started
// with every run (what a console costs is measured by bench/parent_cost.cpp).
// Its standard output and error are the pipes, whatever writes there: the
// program, or a library inside it through the C runtime's streams or the handles.
constexpr DWORD kCreationFlags = DETACHED_PROCESS;
// After the process has ended, what it wrote is in the pipes already; this
// bounds the time spent taking it when some other process keeps writing.
constexpr DWORD kDrainMs = 200;
// Termination is asynchronous; a process that does not end even then is left
// to the system rather than allowed to hang the parent.
constexpr DWORD kTerminationWaitMs = 10000;

std::atomic<std::uint64_t> pipeSerial{0};

// The pipe's own buffer, and what one read of it takes at most: a piece on the
// heap of 64 KB was given back to the system after each run under Wine and
// faulted in afresh for the next, which cost a run more than the reads saved.
constexpr DWORD kPipeBufferBytes = 65536;
constexpr DWORD kPieceBytes = 16384;

using Sink = std::function<void(std::string_view)>;

// The parent's end of one pipe from the child, read overlapped so that one
// thread waits for the process and all pipes at once.
class PipeReader {
public:
    explicit PipeReader(Sink sink) : sink_(std::move(sink)) {}
    ~PipeReader() { cancel(); }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // The pipe, and in `childEnd` the writing end for the child, made
    // inheritable: the handle list names which child takes it.
    bool open(winapi::ScopedFileHandle& childEnd) {
        buffer_ = std::make_unique_for_overwrite<char[]>(kPieceBytes);
        const std::wstring name = L"\\\\.\\pipe\\camsub-process-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(pipeSerial++);
        pipe_ = winapi::ScopedFileHandle(
            ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                               kPipeBufferBytes, 0, nullptr));
        if (!pipe_.valid()) return false;
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        childEnd = winapi::ScopedFileHandle(
            ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!childEnd.valid()) return false;
        event_ = winapi::ScopedKernelHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        open_ = event_.valid();
        return open_;
    }

    HANDLE event() const { return event_.get(); }
    bool pending() const { return pending_; }

    // Starts the next read, unless one is under way or the pipe has ended
    // (ReadFile resets the event as the read begins). A read that completes at
    // once only sets the event as well: its bytes are taken at the next
    // wake-up, after the deadline has been checked.
    void start() {
        if (!open_ || pending_) return;
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.get();
        if (::ReadFile(pipe_.get(), buffer_.get(), kPieceBytes, nullptr, &overlapped_)) {
            pending_ = true;
            ::SetEvent(event_.get());
            return;
        }
        if (::GetLastError() == ERROR_IO_PENDING) {
            pending_ = true;
            return;
        }
        open_ = false;  // the last writing end is closed
    }

    // The event is set: takes the finished read and starts the next.
    void onSignalled() {
        complete(FALSE);
        start();
    }

    // The process has ended: takes what is in the pipe, never waiting for its end.
    void drain() {
        const ULONGLONG until = ::GetTickCount64() + kDrainMs;
        start();
        while (open_ && ::GetTickCount64() < until) {
            if (pending_ && !complete(FALSE)) {
                DWORD available = 0;
                if (!::PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &available, nullptr) || available == 0) break;
                ::WaitForSingleObject(event_.get(), 10);
                continue;
            }
            start();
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
        if (count > 0) sink_(std::string_view(buffer_.get(), count));
        return true;
    }

    void cancel() {
        if (!pending_) return;
        ::CancelIoEx(pipe_.get(), &overlapped_);
        complete(TRUE);
        pending_ = false;
    }

    Sink sink_;
    winapi::ScopedFileHandle pipe_;
    winapi::ScopedKernelHandle event_;
    OVERLAPPED overlapped_{};
    // On the heap, for an opened pipe only, and left unfilled: three readers'
    // pieces on the stack had its pages probed on every run.
    std::unique_ptr<char[]> buffer_;
    bool pending_ = false;
    bool open_ = false;
};

// Keeps at most kOutputLimit bytes of a stream.
void keep(std::string& into, bool& cut, std::string_view chunk) {
    const std::size_t room = kOutputLimit - into.size();
    if (chunk.size() > room) cut = true;
    // Output no memory is left for is dropped as output past the limit
    // is: the run goes on to its end, and its process is never abandoned.
    try {
        into.append(chunk.substr(0, room));
    } catch (const std::bad_alloc&) {
        cut = true;
    }
}

// The handles the child inherits, and no others: an inheritable handle the
// calling program holds for its own ends stays with it.
class InheritedHandles {
public:
    InheritedHandles() = default;
    ~InheritedHandles() {
        if (ready_) ::DeleteProcThreadAttributeList(list());
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    // `handles` must stay as they are until the process is created.
    bool name(const std::vector<HANDLE>& handles) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        if (!::InitializeProcThreadAttributeList(list(), 1, 0, &size)) return false;
        ready_ = true;
        return ::UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                           const_cast<HANDLE*>(handles.data()), handles.size() * sizeof(HANDLE),
                                           nullptr, nullptr) != 0;
    }

    LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    std::vector<unsigned char> storage_;
    bool ready_ = false;
};

// The child's first thread, held for good before anyone looks at the child at
// its time-out: what the look sees (its memory, a dump) is then what it leaves
// when it is ended, written by that thread. A program's other threads, a
// library's own, run on until the end.
void holdStill(HANDLE thread) {
    if (::SuspendThread(thread) == static_cast<DWORD>(-1)) return;
    // SuspendThread may return before the thread has stopped; asking for its
    // registers waits until it has.
    CONTEXT registers{};
    registers.ContextFlags = CONTEXT_CONTROL;
    ::GetThreadContext(thread, &registers);
}

// A job that ends every process in it when its last handle is closed.
winapi::ScopedKernelHandle makeJob() {
    winapi::ScopedKernelHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.valid()) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return winapi::ScopedKernelHandle();
    }
    return job;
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
    ULONGLONG deadline = 0;  // 0: none
    const auto timeOutIn = [&deadline](std::uint32_t ms) { deadline = ms == 0 ? 0 : ::GetTickCount64() + ms; };
    bool said = false;  // the protocol has said all the child will

    PipeReader out([&](std::string_view chunk) {
        if (request.onOutput) request.onOutput(chunk);
        keep(result.output, result.outputCut, chunk);
    });
    PipeReader err([&](std::string_view chunk) { keep(result.errorOutput, result.outputCut, chunk); });
    PipeReader protocol([&](std::string_view chunk) {
        const ProtocolStep step = request.protocol->onBytes(chunk);
        said = said || step.done;
        timeOutIn(step.timeoutMs);
    });

    // The child's handles are made inheritable as they are made (each setting
    // afterwards costs the system two calls, under Wine two round trips to its
    // server); the handle list below hands them to this child alone.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    winapi::ScopedFileHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!nul.valid()) return notStarted("NUL could not be opened for the child");
    winapi::ScopedFileHandle outWrite;
    winapi::ScopedFileHandle errWrite;
    winapi::ScopedFileHandle protocolWrite;
    std::vector<HANDLE> inherited{nul.get()};
    std::wstring commandLine = request.commandLine;
    if (request.protocol) {
        if (!protocol.open(protocolWrite)) return notStarted("the protocol's pipe could not be made");
        inherited.push_back(protocolWrite.get());
        commandLine = request.protocol->commandLine(reinterpret_cast<std::uintptr_t>(protocolWrite.get()));
    } else {
        if (!out.open(outWrite) || !err.open(errWrite)) return notStarted("the output pipes could not be made");
        inherited.insert(inherited.end(), {outWrite.get(), errWrite.get()});
    }
    InheritedHandles handles;
    if (!handles.name(inherited)) return notStarted("the child's handles could not be named");
    winapi::ScopedKernelHandle job;
    if (request.wholeTree) {
        job = makeJob();
        if (!job.valid()) return notStarted("the job object for the child could not be made");
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul.get();
    startup.StartupInfo.hStdOutput = request.protocol ? nul.get() : outWrite.get();
    startup.StartupInfo.hStdError = request.protocol ? nul.get() : errWrite.get();
    startup.lpAttributeList = handles.list();
    PROCESS_INFORMATION started{};
    BOOL created = FALSE;
    {
        // No dialog on this thread while the program is looked for.
        const winapi::ThreadErrorMode quiet(winapi::kNoDialogs);
        // In a job, the child runs only once it is in it: nothing it starts escapes.
        const DWORD inJob = job.valid() ? CREATE_SUSPENDED : 0;
        created = ::CreateProcessW(request.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   kCreationFlags | EXTENDED_STARTUPINFO_PRESENT | inJob, nullptr,
                                   request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str(),
                                   &startup.StartupInfo, &started);
    }
    // Only the child holds the writing ends now.
    const DWORD error = ::GetLastError();
    outWrite.reset();
    errWrite.reset();
    protocolWrite.reset();
    nul.reset();
    if (!created) {
        ::SetLastError(error);
        return notStarted("CreateProcessW failed");
    }
    const winapi::ScopedKernelHandle process(started.hProcess);
    const winapi::ScopedKernelHandle thread(started.hThread);
    if (job.valid()) {
        if (!::AssignProcessToJobObject(job.get(), process.get())) {
            const DWORD assignError = ::GetLastError();
            ::TerminateProcess(process.get(), kTerminatedExitCode);
            ::SetLastError(assignError);
            return notStarted("the child could not be put in its job object");
        }
        ::ResumeThread(thread.get());
    }
    // Ends the child, and with a job all it has started.
    const auto end = [&](std::uint32_t exitCode) {
        if (job.valid()) {
            ::TerminateJobObject(job.get(), exitCode);
        } else {
            ::TerminateProcess(process.get(), exitCode);
        }
        ::WaitForSingleObject(process.get(), kTerminationWaitMs);
    };

    timeOutIn(request.timeoutMs);
    PipeReader* const readers[] = {&protocol, &out, &err};
    for (PipeReader* reader : readers) reader->start();
    bool timedOut = false;
    DWORD waitError = ERROR_SUCCESS;
    for (std::size_t turn = 0;; ++turn) {
        const ULONGLONG now = ::GetTickCount64();
        if (said) {
            // What the child does after it has said all is no part of the run.
            end(0);
            break;
        }
        const bool late = deadline != 0 && now >= deadline;
        DWORD signalled = WAIT_TIMEOUT;
        if (!late) {
            HANDLE waits[4] = {process.get()};
            PipeReader* waiting[4] = {nullptr};
            DWORD count = 1;
            // Taken in turn, so that one pipe kept full never holds up another.
            for (std::size_t i = 0; i < std::size(readers); ++i) {
                PipeReader* reader = readers[(turn + i) % std::size(readers)];
                if (!reader->pending()) continue;
                waiting[count] = reader;
                waits[count++] = reader->event();
            }
            signalled = ::WaitForMultipleObjects(count, waits, FALSE,
                                                 deadline == 0 ? INFINITE : static_cast<DWORD>(deadline - now));
            if (signalled == WAIT_OBJECT_0) break;
            if (signalled > WAIT_OBJECT_0 && signalled < WAIT_OBJECT_0 + count) {
                waiting[signalled - WAIT_OBJECT_0]->onSignalled();
                continue;
            }
            if (signalled == WAIT_TIMEOUT) continue;
            waitError = ::GetLastError();
            if (waitError == ERROR_SUCCESS) waitError = ERROR_INVALID_FUNCTION;
        }
        // The time-out, or a wait that failed: either way the process must not outlive the run.
        if (late) {
            holdStill(thread.get());
            if (request.beforeTerminating) request.beforeTerminating(process.get(), started.dwProcessId);
        }
        end(kTerminatedExitCode);
        timedOut = late;
        break;
    }
    for (PipeReader* reader : readers) reader->drain();

    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.get(), &exitCode);
    result.exitCode = exitCode;
    if (waitError != ERROR_SUCCESS) {
        result.end = ProcessEnd::WaitFailed;
        result.systemError = waitError;
        result.failure = "WaitForMultipleObjects failed (" + systemErrorText(waitError) + "); it was terminated";
    } else if (timedOut) {
        result.end = ProcessEnd::TimedOut;
    } else if (isExceptionCode(exitCode)) {
        result.end = ProcessEnd::Crashed;
    } else {
        result.end = ProcessEnd::Exited;
    }
    return result;
}

}  // namespace camsub::process
