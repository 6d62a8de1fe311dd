// A child that does what a faulty camera library would make the subprogram do,
// to show that the parent survives it: "hang" never ends, "crash" ends by an
// access violation, "flood" writes 8 MiB to standard output and ends,
// "leave-pipe-open" starts a hanging copy of itself that inherits its output
// and ends at once (printing the copy's process id), as a process the camera
// library starts may do. Each first prints a line, so a test can see that
// output written before the fault still reaches the parent. Other arguments
// (the "-s NAME" the parent adds) are ignored.
//
// Given a handle's value as its second argument: "talk HANDLE" writes
// numbered lines to that pipe, each between pieces of text without a line
// end on its standard output and error, then "done" and hangs; "talk-then-flood
// HANDLE" writes one line there and then its standard output full for ever;
// "inherited HANDLE" ends with 10 when the handle is a signalled object in it,
// 11 when it is not. "flood-forever" writes its standard output full for ever.
// "count" prints the address of a counter in its memory and counts up for ever.
// "tree" starts a copy of itself that starts a hanging one, prints its id and
// ends; once it has ended, "tree" prints the copy's id and hangs: a child and
// an orphaned grandchild, both named on the standard output.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

HANDLE handleIn(const wchar_t* value) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(value, nullptr, 10)));
}

void writeTo(HANDLE handle, std::string_view bytes) {
    DWORD written = 0;
    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// A copy of this program with `argument`, inheriting its handles (its
// standard output among them); its process id, 0 when it did not start.
// With `awaited`, returns once the copy has ended.
DWORD startCopy(const wchar_t* argument, bool awaited = false) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + argument;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // No console of its own either: its output is this one's.
    if (!::CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                          &startup, &started)) {
        return 0;
    }
    if (awaited) ::WaitForSingleObject(started.hProcess, INFINITE);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return started.dwProcessId;
}

[[noreturn]] void floodForever() {
    const std::string line(1023, 'x');
    for (;;) std::printf("%s\n", line.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* fault = argc > 1 ? argv[1] : L"";
    if (std::wcscmp(fault, L"hang") == 0) {
        std::fputs("hanging\n", stdout);
        std::fflush(stdout);
        for (;;) ::Sleep(INFINITE);
    }
    if (std::wcscmp(fault, L"crash") == 0) {
        std::fputs("crashing\n", stdout);
        std::fflush(stdout);
        ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    }
    if (std::wcscmp(fault, L"flood") == 0) {
        const std::string line(1023, 'x');
        for (int i = 0; i < 8192; ++i) std::printf("%s\n", line.c_str());
        return 0;
    }
    if (std::wcscmp(fault, L"flood-forever") == 0) floodForever();
    if (std::wcscmp(fault, L"count") == 0) {
        static volatile std::uint32_t counter = 0;
        std::printf("counting at %llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&counter)));
        std::fflush(stdout);
        for (;;) counter = counter + 1;
    }
    if (argc > 2 && std::wcscmp(fault, L"talk") == 0) {
        const HANDLE pipe = handleIn(argv[2]);
        for (int i = 0; i < 200; ++i) {
            std::fputs("library text without a line end", stdout);
            std::fflush(stdout);
            std::fputs("more of it", stderr);
            writeTo(pipe, "answer " + std::to_string(i) + "\n");
        }
        writeTo(pipe, "done\n");
        for (;;) ::Sleep(INFINITE);
    }
    if (argc > 2 && std::wcscmp(fault, L"talk-then-flood") == 0) {
        writeTo(handleIn(argv[2]), "started\n");
        floodForever();
    }
    if (argc > 2 && std::wcscmp(fault, L"inherited") == 0) {
        return ::WaitForSingleObject(handleIn(argv[2]), 0) == WAIT_OBJECT_0 ? 10 : 11;
    }
    if (std::wcscmp(fault, L"leave-pipe-open") == 0 || std::wcscmp(fault, L"tree-child") == 0) {
        const DWORD left = startCopy(L"hang");
        if (left == 0) return 4;
        std::printf("%s %lu\n", fault[0] == L'l' ? "left" : "grandchild", static_cast<unsigned long>(left));
        std::fflush(stdout);
        return 0;
    }
    if (std::wcscmp(fault, L"tree") == 0) {
        const DWORD child = startCopy(L"tree-child", true);
        if (child == 0) return 4;
        std::printf("child %lu\n", static_cast<unsigned long>(child));
        std::fflush(stdout);
        for (;;) ::Sleep(INFINITE);
    }
    std::fputs(
        "usage: camsub-e2e-misbehaving-child hang|crash|flood|flood-forever|count|leave-pipe-open|tree|talk HANDLE|"
        "talk-then-flood HANDLE|inherited HANDLE\n",
        stderr);
    return 3;
}
