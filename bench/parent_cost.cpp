// What a run through camsub_client costs against the leanest correct parent:
// one that creates the block and fills it, starts the same command with no
// console (DETACHED_PROCESS: no console host is started for it) and its
// standard output and error on a pipe each (kept apart as camsub_client keeps
// them: a crash's fault line is on standard error), reads the pipes while the
// process runs, waits for the process (not for the pipes' end, which a
// process it started may hold open), takes what is left in the pipes and
// reads the block's successFlag. The same parent with CREATE_NO_WINDOW shows what a
// console of the subprogram's own costs.
// camsub-bench-parent-cost RUNS: for each command, RUNS rounds in which the
// leanest parent and the client run in turn, then RUNS runs of the console
// parent, in the folder of the program (beside the subprogram and the instant camera
// library); prints one table line per command with the median wall time of
// each and camsub_client's ratio to the leanest parent, as the ratio of the
// medians and as the median of the rounds' ratios.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "orvizil/camsub_block.h"
#include "orvizil/camsub_client.h"
#include "winapi/scoped_handle.h"

namespace {

using camsub::winapi::ScopedFileHandle;
using camsub::winapi::ScopedKernelHandle;
using camsub::winapi::ScopedMappedView;

double now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

std::wstring folder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path, length);
    return text.substr(0, text.find_last_of(L'\\'));
}

// The parent's end of the output pipe, read overlapped so that the parent
// waits for the process and the pipe at once.
class OutputPipe {
public:
    // The pipe, and in `childEnd` its inheritable writing end.
    bool open(const std::wstring& name, ScopedFileHandle& childEnd) {
        pipe_ = ScopedFileHandle(::CreateNamedPipeW(
            name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536, 0, nullptr));
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        childEnd = ScopedFileHandle(
            ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        event_ = ScopedKernelHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        return pipe_.valid() && childEnd.valid() && event_.valid();
    }
    ~OutputPipe() {
        if (!pending_) return;
        ::CancelIoEx(pipe_.get(), &overlapped_);
        DWORD count = 0;
        ::GetOverlappedResult(pipe_.get(), &overlapped_, &count, TRUE);
    }

    HANDLE event() const { return event_.get(); }
    bool pending() const { return pending_; }
    std::size_t said() const { return said_; }

    // Reads until a read has to wait or the pipe has ended.
    void read() {
        while (open_ && !pending_) {
            overlapped_ = OVERLAPPED{};
            overlapped_.hEvent = event_.get();
            if (::ReadFile(pipe_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr, &overlapped_) ||
                ::GetLastError() == ERROR_IO_PENDING) {
                pending_ = true;
                if (!complete()) return;
            } else {
                open_ = false;
            }
        }
    }

    // Takes the pending read if it has finished; false while it is still pending.
    bool complete() {
        DWORD count = 0;
        if (::GetOverlappedResult(pipe_.get(), &overlapped_, &count, FALSE)) {
            said_ += count;
        } else if (::GetLastError() == ERROR_IO_INCOMPLETE) {
            return false;
        } else {
            open_ = false;
        }
        pending_ = false;
        return true;
    }

    // The process has ended: what it wrote is in the pipe already; takes it
    // and stops, never waiting for the pipe's end (a process it started may
    // hold the pipe open).
    void drain() {
        while (open_) {
            if (pending_ && !complete()) {
                DWORD available = 0;
                if (!::PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
                ::WaitForSingleObject(event_.get(), 10);
                continue;
            }
            read();
        }
    }

private:
    ScopedFileHandle pipe_;
    ScopedKernelHandle event_;
    OVERLAPPED overlapped_{};
    std::array<char, 4096> buffer_{};
    std::size_t said_ = 0;
    bool pending_ = false;
    bool open_ = true;
};

// The lean parent, started with `creationFlags`; true when the run reached the
// block and said something.
bool leanRun(const std::wstring& subprogram, int command, unsigned serial, DWORD creationFlags) {
    const std::wstring name =
        L"camsub-bench-lean-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(serial);
    const std::wstring blockName = L"Local\\" + name;
    const ScopedKernelHandle mapping(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, CAMSUB_BLOCK_SIZE, blockName.c_str()));
    if (!mapping.valid()) return false;
    const ScopedMappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, CAMSUB_BLOCK_SIZE));
    if (!view.valid()) return false;
    std::memset(view.get(), 0xA5, CAMSUB_BLOCK_SIZE);

    OutputPipe output;
    OutputPipe errors;
    ScopedFileHandle childOutput;
    ScopedFileHandle childErrors;
    if (!output.open(L"\\\\.\\pipe\\" + name, childOutput) ||
        !errors.open(L"\\\\.\\pipe\\" + name + L"-errors", childErrors)) {
        return false;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    ScopedFileHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                         OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = childOutput.get();
    startup.hStdError = childErrors.get();
    std::wstring line = L"\"" + subprogram + L"\" -d0 -c" + std::to_wstring(command) + L" -s " + blockName;
    PROCESS_INFORMATION started{};
    const BOOL created = ::CreateProcessW(subprogram.c_str(), line.data(), nullptr, nullptr, TRUE, creationFlags,
                                          nullptr, nullptr, &startup, &started);
    childOutput.reset();
    childErrors.reset();
    input.reset();
    if (!created) return false;
    const ScopedKernelHandle process(started.hProcess);
    const ScopedKernelHandle thread(started.hThread);
    output.read();
    errors.read();
    for (;;) {
        HANDLE waits[3] = {process.get()};
        OutputPipe* pipes[3] = {nullptr};
        DWORD count = 1;
        for (OutputPipe* pipe : {&output, &errors}) {
            if (!pipe->pending()) continue;
            pipes[count] = pipe;
            waits[count++] = pipe->event();
        }
        const DWORD signalled = ::WaitForMultipleObjects(count, waits, FALSE, INFINITE);
        if (signalled <= WAIT_OBJECT_0 || signalled >= WAIT_OBJECT_0 + count) break;
        pipes[signalled - WAIT_OBJECT_0]->complete();
        pipes[signalled - WAIT_OBJECT_0]->read();
    }
    output.drain();
    errors.drain();
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.get(), &exitCode);
    std::int32_t successFlag = 0;
    std::memcpy(&successFlag, static_cast<const char*>(view.get()) + offsetof(camsub::SharedBlock, successFlag),
                sizeof successFlag);
    return exitCode == 0 && output.said() > 0 && successFlag != static_cast<std::int32_t>(0xA5A5A5A5u);
}

bool libraryRun(int command) {
    CamsubClientRequest request;
    request.cbSize = sizeof request;
    camsub_client_init_request(&request);
    request.command = command;
    CamsubClientResult* result = camsub_client_run(&request);
    const bool completed = result != nullptr && result->end == CAMSUB_CLIENT_COMPLETED;
    camsub_client_free_result(result);
    return completed;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::max(1, static_cast<int>(std::wcstol(argv[1], nullptr, 10))) : 30;
    const std::wstring subprogram = folder() + L"\\" + CAMSUB_SUBPROGRAM_FILE(L);
    std::puts(
        "| command | leanest parent (DETACHED_PROCESS), median wall (ms) | the same with CREATE_NO_WINDOW (ms) "
        "| camsub_client (ms) | camsub_client / leanest | the same, median of the rounds' ratios |");
    std::puts("|---|---|---|---|---|---|");
    unsigned serial = 0;
    for (const int command : {0, 1, 5}) {
        // The leanest parent and the client in turn, each first in every other
        // round. The console parent runs apart, after them: the console host it
        // starts goes on winding down after its run and would slow whichever
        // run came next.
        std::vector<double> lean, library, console;
        for (int round = -2; round < runs; ++round) {  // two rounds to warm up
            for (int turn = 0; turn < 2; ++turn) {
                const bool client = (round + turn) % 2 != 0;
                const double start = now();
                const bool done =
                    client ? libraryRun(command) : leanRun(subprogram, command, serial++, DETACHED_PROCESS);
                const double took = now() - start;
                if (!done) {
                    std::fprintf(stderr, "command %d: a run of the %s failed\n", command,
                                 client ? "client" : "leanest parent");
                    return 1;
                }
                if (round >= 0) (client ? library : lean).push_back(took);
            }
        }
        for (int round = -2; round < runs; ++round) {
            const double start = now();
            if (!leanRun(subprogram, command, serial++, CREATE_NO_WINDOW)) {
                std::fprintf(stderr, "command %d: a run of the console parent failed\n", command);
                return 1;
            }
            if (round >= 0) console.push_back(now() - start);
        }
        // Each round's two runs are close in time: their ratio is less moved by
        // what else the machine does meanwhile.
        std::vector<double> ratios;
        for (std::size_t k = 0; k < lean.size(); ++k) ratios.push_back(library[k] / lean[k]);
        std::printf("| -c%d | %.1f | %.1f | %.1f | %.3f | %.3f |\n", command, median(lean) * 1000,
                    median(console) * 1000, median(library) * 1000, median(library) / median(lean), median(ratios));
    }
    return 0;
}
