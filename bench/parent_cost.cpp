// What a run through camsub_client costs against a minimal parent that only
// creates the block, starts the same command with CreateProcessW and waits.
// camsub-bench-parent-cost RUNS: for each command, RUNS pairs of runs, the two
// parents taking turns, in the folder of the program (beside the subprogram
// and the instant camera library); prints one table line per command with the
// median wall time of each and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "orvizil/camsub_block.h"
#include "orvizil/camsub_client.h"
#include "winapi/scoped_handle.h"

namespace {

using camsub::winapi::ScopedFileHandle;
using camsub::winapi::ScopedKernelHandle;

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

// The minimal parent: the block, the process with its output to NUL, the wait.
bool minimalRun(const std::wstring& subprogram, int command, unsigned serial) {
    const std::wstring name =
        L"Local\\camsub-bench-minimal-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(serial);
    const ScopedKernelHandle mapping(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, CAMSUB_BLOCK_SIZE, name.c_str()));
    if (!mapping.valid()) return false;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const ScopedFileHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             &inheritable, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.get();
    std::wstring line = L"\"" + subprogram + L"\" -d0 -c" + std::to_wstring(command) + L" -s " + name;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(subprogram.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &started)) {
        return false;
    }
    const ScopedKernelHandle process(started.hProcess);
    const ScopedKernelHandle thread(started.hThread);
    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.get(), &exitCode);
    return exitCode == 0;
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
    std::puts("| command | minimal parent, median wall (ms) | camsub_client, median wall (ms) | ratio |");
    std::puts("|---|---|---|---|");
    unsigned serial = 0;
    for (const int command : {0, 1, 5}) {
        std::vector<double> minimal;
        std::vector<double> library;
        for (int round = -2; round < runs; ++round) {  // two rounds to warm up
            const double t0 = now();
            const bool minimalDone = minimalRun(subprogram, command, serial++);
            const double t1 = now();
            const bool libraryDone = libraryRun(command);
            const double t2 = now();
            if (!minimalDone || !libraryDone) {
                std::fprintf(stderr, "command %d: a run failed (minimal %d, library %d)\n", command, minimalDone,
                             libraryDone);
                return 1;
            }
            if (round < 0) continue;
            minimal.push_back(t1 - t0);
            library.push_back(t2 - t1);
        }
        const double m = median(minimal);
        const double l = median(library);
        std::printf("| -c%d | %.1f | %.1f | %.2f |\n", command, m * 1000, l * 1000, l / m);
    }
    return 0;
}
