#pragma once

// In-memory stand-ins for every OS service. Each records what the logic asked
// of it, in one shared call log, and answers from state the test sets up. The
// clock advances on sleep instead of waiting.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace camsub::platform::fake {

// Every call, in order: "OpenFileMapping(name)", "stdout:<bytes>", "Sleep(100)", ...
using CallLog = std::vector<std::string>;

class FakeConsole final : public Console {
public:
    explicit FakeConsole(CallLog& log) : log_(log) {}
    void write(std::string_view bytes) override;
    std::string output;

private:
    CallLog& log_;
};

struct FakeMappingState {
    std::vector<std::byte> memory;
    bool viewFails = false;
};

class FakeFileMappings final : public FileMappings {
public:
    explicit FakeFileMappings(CallLog& log) : log_(log) {}
    std::unique_ptr<FileMapping> open(std::u16string_view name) override;
    // Named mappings that exist, as a parent would have created them.
    std::map<std::u16string, FakeMappingState> existing;

private:
    CallLog& log_;
};

class FakeLibraryLoader final : public LibraryLoader {
public:
    explicit FakeLibraryLoader(CallLog& log) : log_(log) {}
    std::unique_ptr<Library> load(std::u16string_view fileName) override;
    // Libraries that can be loaded, by file name, with their exports.
    std::map<std::u16string, std::map<std::string, ExportAddress>> available;

private:
    CallLog& log_;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(CallLog& log) : log_(log) {}
    void sleep(std::uint32_t milliseconds) override;
    std::uint64_t elapsedMilliseconds = 0;
    // Runs after each sleep, so a test can let the world change meanwhile.
    std::function<void()> onSleep;

private:
    CallLog& log_;
};

struct FakeProcessState {
    bool canOpen = true;
    bool terminated = false;
};

class FakeProcesses final : public Processes {
public:
    explicit FakeProcesses(CallLog& log) : log_(log) {}
    std::unique_ptr<Process> open(std::uint32_t access, bool inheritHandle, std::uint32_t processId) override;
    std::u16string ownExecutablePath(std::size_t capacity) override;
    std::map<std::uint32_t, FakeProcessState> running;
    std::u16string executablePath = u"C:\\orviZIL\\orviZILCAMSub.exe";
    // Runs when a process is terminated, so a test can let its windows go.
    std::function<void(std::uint32_t processId)> onTerminate;

private:
    CallLog& log_;
};

struct FakeWindow {
    WindowHandle handle;
    std::uint32_t processId = 0;
    std::map<std::u16string, std::uintptr_t> properties;
    bool minimized = false;
    bool hung = false;  // its thread takes no messages: showing it never completes
};

class FakeWindows final : public Windows {
public:
    FakeWindows(CallLog& log, FakeClock& clock) : log_(log), clock_(clock) {}
    void enumerate(const std::function<bool(WindowHandle)>& visit) override;
    std::uintptr_t getProperty(WindowHandle window, std::u16string_view name) override;
    bool isMinimized(WindowHandle window) override;
    void show(WindowHandle window, int showCommand, std::uint32_t waitMilliseconds) override;
    void postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::uint32_t owningProcessId(WindowHandle window) override;
    // Top-level windows in the order enumeration presents them.
    std::vector<FakeWindow> topLevel;
    // Runs after each posted message, so a test can let a window go at once.
    std::function<void(WindowHandle window, std::uint32_t message)> onPostMessage;
    FakeWindow* find(WindowHandle window);

private:
    CallLog& log_;
    FakeClock& clock_;
};

class FakeShell final : public Shell {
public:
    explicit FakeShell(CallLog& log) : log_(log) {}
    std::u16string removeFileSpec(std::u16string_view path) override;
    std::intptr_t execute(std::u16string_view verb, std::u16string_view file, std::u16string_view parameters,
                          std::u16string_view directory, int showCommand) override;
    std::intptr_t executeResult = 42;
    struct Launch {
        std::u16string verb, file, parameters, directory;
        int showCommand;
    };
    std::vector<Launch> launches;

private:
    CallLog& log_;
};

// All fakes over one call log, and the Platform that hands them to a run.
struct FakePlatform {
    CallLog calls;
    FakeConsole console{calls};
    FakeFileMappings fileMappings{calls};
    FakeLibraryLoader libraries{calls};
    FakeClock clock{calls};
    FakeProcesses processes{calls};
    FakeWindows windows{calls, clock};
    FakeShell shell{calls};
    CamsubRunNote noteRecord = CAMSUB_RUN_NOTE_INITIALIZER;
    RunNote note{noteRecord};

    Platform platform() { return Platform{console, fileMappings, libraries, clock, processes, windows, shell, note}; }
};

}  // namespace camsub::platform::fake
