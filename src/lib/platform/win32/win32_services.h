#pragma once

// The Win32 side of every OS service the logic uses.

#include <windows.h>

#include "platform/platform.h"
#include "winapi/scoped_handle.h"
#include "winapi/wide_text.h"

namespace camsub::platform::win32 {

using winapi::fromWide;
using winapi::ScopedKernelHandle;
using winapi::ScopedMappedView;
using winapi::ScopedModule;
using winapi::toWide;

class Win32Console final : public Console {
public:
    void write(std::string_view bytes) override;
};

class Win32FileMappings final : public FileMappings {
public:
    std::unique_ptr<FileMapping> open(std::u16string_view name) override;
};

class Win32LibraryLoader final : public LibraryLoader {
public:
    std::unique_ptr<Library> load(std::u16string_view fileName) override;
};

class Win32Clock final : public Clock {
public:
    void sleep(std::uint32_t milliseconds) override;
};

class Win32Processes final : public Processes {
public:
    std::unique_ptr<Process> open(std::uint32_t access, bool inheritHandle, std::uint32_t processId) override;
    std::u16string ownExecutablePath(std::size_t capacity) override;
};

// user32 is bound on first use, from the system folder only: the camera
// commands never pay for loading the window system.
class Win32Windows final : public Windows {
public:
    void enumerate(const std::function<bool(WindowHandle)>& visit) override;
    std::uintptr_t getProperty(WindowHandle window, std::u16string_view name) override;
    bool isMinimized(WindowHandle window) override;
    void show(WindowHandle window, int showCommand, std::uint32_t waitMilliseconds) override;
    void postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::uint32_t owningProcessId(WindowHandle window) override;

private:
    bool bind();

    bool bindAttempted_ = false;
    ScopedModule user32_;
    decltype(&::EnumWindows) enumWindows_ = nullptr;
    decltype(&::GetPropW) getPropW_ = nullptr;
    decltype(&::IsIconic) isIconic_ = nullptr;
    decltype(&::ShowWindow) showWindow_ = nullptr;
    decltype(&::PostMessageW) postMessageW_ = nullptr;
    decltype(&::GetWindowThreadProcessId) getWindowThreadProcessId_ = nullptr;
};

// shlwapi and shell32, bound on first use like user32.
class Win32Shell final : public Shell {
public:
    std::u16string removeFileSpec(std::u16string_view path) override;
    std::intptr_t execute(std::u16string_view verb, std::u16string_view file, std::u16string_view parameters,
                          std::u16string_view directory, int showCommand) override;

private:
    ScopedModule shlwapi_;
    ScopedModule shell32_;
};

struct Win32Platform {
    // `noteRecord` is the one the executable exports (orvizil/camsub_run_note.h).
    explicit Win32Platform(CamsubRunNote& noteRecord) : note(noteRecord) {}

    Win32Console console;
    Win32FileMappings fileMappings;
    Win32LibraryLoader libraries;
    Win32Clock clock;
    Win32Processes processes;
    Win32Windows windows;
    Win32Shell shell;
    // A view of the exported record, which the fault report (src/lib/fault/win32)
    // and the parent of a hung run read too.
    RunNote note;

    Platform platform() { return Platform{console, fileMappings, libraries, clock, processes, windows, shell, note}; }
};

}  // namespace camsub::platform::win32
