#pragma once

// Running the stand-in main application (orviZIL.exe) beside the subprogram
// and reading what it logged. Every instance a test causes, also those the
// subprogram relaunches, is named in the folder's log and ended by
// endLoggedInstances, so nothing outlives the test.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvizil/camsub_main_application.h"
#include "winapi/scoped_handle.h"

namespace camsub::e2e {

inline constexpr std::wstring_view kMainApplication = CAMSUB_MAIN_APPLICATION_FILE(L);
inline constexpr std::wstring_view kMainApplicationLog = L"orviZIL.log";

// Held by every test that puts marked windows on the desktop or acts on them:
// the subprogram closes whatever marked window comes first, so two such tests
// under one Wine server would disturb each other.
class DesktopLock {
public:
    DesktopLock();
    ~DesktopLock();
    DesktopLock(const DesktopLock&) = delete;
    DesktopLock& operator=(const DesktopLock&) = delete;

private:
    winapi::ScopedKernelHandle mutex_;
};

// A program started without waiting for it; terminated when the object goes
// if it is still running then.
class BackgroundProgram {
public:
    static std::optional<BackgroundProgram> start(const std::filesystem::path& program,
                                                  const std::vector<std::wstring>& arguments,
                                                  const std::filesystem::path& workingDirectory);
    BackgroundProgram(BackgroundProgram&&) noexcept = default;
    BackgroundProgram& operator=(BackgroundProgram&&) noexcept = default;
    ~BackgroundProgram();

    DWORD processId() const { return processId_; }
    // True once the process has ended, waiting at most `wait`.
    bool ended(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const;

private:
    BackgroundProgram() = default;
    winapi::ScopedKernelHandle process_;
    DWORD processId_ = 0;
};

// One line of the stand-in's log: "<process id> <event>".
struct LogLine {
    DWORD processId = 0;
    std::string event;  // UTF-8
};

std::vector<LogLine> readMainApplicationLog(const std::filesystem::path& folder);

// Polls the folder's log until `done` holds for it or `timeout` passes; the
// last reading is returned either way.
std::vector<LogLine> waitForLog(const std::filesystem::path& folder,
                                const std::function<bool(const std::vector<LogLine>&)>& done,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));

// The events that one process logged, in order.
std::vector<std::string> eventsOf(const std::vector<LogLine>& log, DWORD processId);

// The processes that logged "started: ...", in order.
std::vector<DWORD> startedProcesses(const std::vector<LogLine>& log);

// True when the process with that id has ended (or no longer exists).
bool processEnded(DWORD processId, std::chrono::milliseconds wait = std::chrono::milliseconds(0));

// Terminates every instance named in the folder's log whose image is still
// the folder's orviZIL.exe, and waits for each to end.
void endLoggedInstances(const std::filesystem::path& folder);

// The owning processes of the top-level windows that carry the main
// application's marker, in the order EnumWindows presents the windows.
std::vector<DWORD> markedWindowProcesses();

}  // namespace camsub::e2e
