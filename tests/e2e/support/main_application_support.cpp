#include "main_application_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "toolkit/command_line.h"

namespace camsub::e2e {
namespace {

// TerminateProcess returns before the process is gone, so the callers wait for the end, but for 5
// s at most, so that a stuck process cannot hang the test run.
constexpr DWORD kEndWaitMs = 5000;

// `found` carries the address of markedWindowProcesses' vector, which outlives the call because
// EnumWindows returns only after the last callback. A process with two marked windows is listed
// twice.
BOOL CALLBACK collectMarked(HWND window, LPARAM found) {
    if (::GetPropW(window, L"Local\\KORVEL Utility") != nullptr) {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        reinterpret_cast<std::vector<DWORD>*>(found)->push_back(processId);
    }
    // FALSE would end the enumeration at this window.
    return TRUE;
}

std::wstring imagePath(HANDLE process) {
    // 32768 units hold the longest path Windows allows. `length` goes in as the capacity and comes
    // back as the characters written, without the terminator.
    std::wstring buffer(32768, L'\0');
    DWORD length = static_cast<DWORD>(buffer.size());
    if (!::QueryFullProcessImageNameW(process, 0, buffer.data(), &length)) return {};
    buffer.resize(length);
    return buffer;
}

}  // namespace

// Created unowned (FALSE), because a process that merely opens the existing mutex would not get
// ownership that way; the wait below takes it in both cases.
DesktopLock::DesktopLock() : mutex_(::CreateMutexW(nullptr, FALSE, L"Local\\camsub-e2e-marked-windows")) {
    if (!mutex_.valid()) {
        ADD_FAILURE() << "cannot create the desktop lock (error " << ::GetLastError() << ")";
        return;
    }
    // An abandoned lock (a test that crashed) is taken over all the same.
    ::WaitForSingleObject(mutex_.get(), INFINITE);
}

// A mutex can be released only by the thread that owns it, so the object must be destroyed on the
// thread that made it.
DesktopLock::~DesktopLock() {
    if (mutex_.valid()) ::ReleaseMutex(mutex_.get());
}

std::optional<BackgroundProgram> BackgroundProgram::start(const std::filesystem::path& program,
                                                          const std::vector<std::wstring>& arguments,
                                                          const std::filesystem::path& workingDirectory) {
    // CreateProcessW may write into the command line, so it needs a modifiable buffer.
    std::wstring commandLine = testbed::buildCommandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          workingDirectory.c_str(), &startup, &started)) {
        ADD_FAILURE() << "cannot start " << program.string() << " (error " << ::GetLastError() << ")";
        return std::nullopt;
    }
    // Only the process handle is kept; the thread's handle is closed on return.
    const winapi::ScopedKernelHandle thread(started.hThread);
    BackgroundProgram running;
    running.process_ = winapi::ScopedKernelHandle(started.hProcess);
    running.processId_ = started.dwProcessId;
    return running;
}

BackgroundProgram::~BackgroundProgram() {
    if (!process_.valid() || ended()) return;
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), kEndWaitMs);
}

bool BackgroundProgram::ended(std::chrono::milliseconds wait) const {
    // A time-out and a failed wait both read as "not ended".
    return ::WaitForSingleObject(process_.get(), static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
}

std::vector<LogLine> readMainApplicationLog(const std::filesystem::path& folder) {
    std::vector<LogLine> lines;
    // A log that does not exist yet gives an empty list, so polling can begin before the program's
    // first line.
    std::ifstream file(folder / kMainApplicationLog, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t blank = line.find(' ');
        // "1234 started: x" becomes process 1234 and event "started: x". What precedes the blank
        // must be a number, since std::stoul throws otherwise.
        if (blank == std::string::npos) continue;
        lines.push_back(LogLine{static_cast<DWORD>(std::stoul(line.substr(0, blank))), line.substr(blank + 1)});
    }
    return lines;
}

std::vector<LogLine> waitForLog(const std::filesystem::path& folder,
                                const std::function<bool(const std::vector<LogLine>&)>& done,
                                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::vector<LogLine> log = readMainApplicationLog(folder);
        // `done` is asked before the clock, so even a zero timeout checks the log once.
        if (done(log) || std::chrono::steady_clock::now() >= deadline) return log;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::vector<std::string> eventsOf(const std::vector<LogLine>& log, DWORD processId) {
    std::vector<std::string> events;
    for (const LogLine& line : log) {
        if (line.processId == processId) events.push_back(line.event);
    }
    return events;
}

std::vector<DWORD> startedProcesses(const std::vector<LogLine>& log) {
    std::vector<DWORD> started;
    for (const LogLine& line : log) {
        if (line.event.starts_with("started: ")) started.push_back(line.processId);
    }
    return started;
}

bool processEnded(DWORD processId, std::chrono::milliseconds wait) {
    const winapi::ScopedKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process.valid()) return true;
    return ::WaitForSingleObject(process.get(), static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
}

void endLoggedInstances(const std::filesystem::path& folder) {
    const std::wstring image = (folder / kMainApplication).wstring();
    std::set<DWORD> seen;
    for (const LogLine& line : readMainApplicationLog(folder)) {
        // A process logs several lines but needs ending only once.
        if (!seen.insert(line.processId).second) continue;
        const winapi::ScopedKernelHandle process(
            ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, line.processId));
        // An ended process can still be opened while someone holds a handle to it.
        if (!process.valid() || ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) continue;
        // A process id can be reused: end only what is still this folder's stand-in.
        const std::wstring running = imagePath(process.get());
        // Compared without regard to case, as Windows treats file names. When imagePath fails, the
        // empty string matches nothing and the process is left alone.
        if (::CompareStringOrdinal(running.c_str(), -1, image.c_str(), -1, TRUE) != CSTR_EQUAL) continue;
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), kEndWaitMs);
    }
}

std::vector<DWORD> markedWindowProcesses() {
    std::vector<DWORD> found;
    ::EnumWindows(collectMarked, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace camsub::e2e
