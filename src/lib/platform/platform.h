#pragma once

// The narrow interface between the logic and the operating system. Each class
// stands for one OS service and is named after it; it carries no decisions.
// Every resource comes back as an owner whose destructor releases it, so the
// logic only decides *when* a resource goes away, never *how*.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "orvizil/camsub_run_note.h"

namespace camsub::platform {

// Standard output as one byte stream: both console writers end here, in the
// order their lines are produced. Each write reaches the stream's reader at
// once, not when the process ends.
class Console {
public:
    virtual ~Console() = default;
    virtual void write(std::string_view bytes) = 0;
};

// A mapped view of a file mapping; destruction unmaps it.
class MappedView {
public:
    virtual ~MappedView() = default;
    virtual void* address() const = 0;
};

// An open file-mapping handle; destruction closes it.
class FileMapping {
public:
    virtual ~FileMapping() = default;
    // All access, file offset 0, exactly `length` bytes. Null when no view can be mapped.
    virtual std::unique_ptr<MappedView> mapView(std::size_t length) = 0;
};

class FileMappings {
public:
    virtual ~FileMappings() = default;
    // Opens an existing named mapping with all access, handle not inheritable;
    // the name goes to the OS unchanged. Null when it cannot be opened.
    virtual std::unique_ptr<FileMapping> open(std::u16string_view name) = 0;
};

// Address of a library export; the caller casts it to the export's real type.
using ExportAddress = void (*)();

// A loaded library module; destruction unloads it.
class Library {
public:
    virtual ~Library() = default;
    // Null when the library has no export of that exact name.
    virtual ExportAddress findExport(const char* name) = 0;
};

class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // Loads a library by bare file name, searching only the executable's own
    // folder and the system folders (never the current directory or PATH).
    // Null when it cannot be loaded.
    virtual std::unique_ptr<Library> load(std::u16string_view fileName) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep(std::uint32_t milliseconds) = 0;
};

// An open process handle; destruction closes it.
class Process {
public:
    virtual ~Process() = default;
    virtual void terminate(std::uint32_t exitCode) = 0;
    virtual void wait(std::uint32_t milliseconds) = 0;
};

class Processes {
public:
    virtual ~Processes() = default;
    // Null when the process cannot be opened with that access.
    virtual std::unique_ptr<Process> open(std::uint32_t access, bool inheritHandle, std::uint32_t processId) = 0;
    // Full path of this program's executable when it fits `capacity` units
    // including the terminator; empty on failure and when the path is longer
    // (a cut path is never handed out).
    virtual std::u16string ownExecutablePath(std::size_t capacity) = 0;
};

// A top-level window, named only; nothing is held through it.
enum class WindowHandle : std::uintptr_t {};
inline constexpr WindowHandle kNoWindow{};

class Windows {
public:
    virtual ~Windows() = default;
    // Calls `visit` for each top-level window until it returns false.
    virtual void enumerate(const std::function<bool(WindowHandle)>& visit) = 0;
    virtual std::uintptr_t getProperty(WindowHandle window, std::u16string_view name) = 0;
    virtual bool isMinimized(WindowHandle window) = 0;
    // Waits at most `waitMilliseconds` for the window to be shown: the call is
    // made on the window's own thread, and a window whose thread has stopped
    // taking messages would otherwise hold the caller for ever.
    virtual void show(WindowHandle window, int showCommand, std::uint32_t waitMilliseconds) = 0;
    virtual void postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) = 0;
    // Id of the process that owns the window; 0 when the window is gone.
    virtual std::uint32_t owningProcessId(WindowHandle window) = 0;
};

class Shell {
public:
    virtual ~Shell() = default;
    // The path with its last element removed, as the shell's path helper does it.
    virtual std::u16string removeFileSpec(std::u16string_view path) = 0;
    // Starts `file` without waiting; the shell's result code (above 32 on success).
    virtual std::intptr_t execute(std::u16string_view verb, std::u16string_view file, std::u16string_view parameters,
                                  std::u16string_view directory, int showCommand) = 0;
};

// Where the run is: its command and device, and the camera-library export
// being called at this moment. A view of the record the executable exports
// (orvizil/camsub_run_note.h), so that the process's fault report and the
// parent of a hung run read the same thing. Written by the run, each field
// whole; read by the fault report on the faulting thread or while it waits.
class RunNote {
public:
    explicit RunNote(CamsubRunNote& record) : record_(record) {}

    void setRun(std::int32_t command, std::int32_t device) {
        store(record_.command, command);
        store(record_.device, device);
    }
    // An index into CAMSUB_EXPORT_NAMES, or CAMSUB_RUN_NOTE_NO_EXPORT.
    void setCameraExport(std::int32_t index) { store(record_.cameraExport, index); }

    std::int32_t command() const { return load(record_.command); }
    std::int32_t device() const { return load(record_.device); }
    // The export's name; null outside the camera library.
    const char* cameraExport() const { return camsub_run_note_export_name(load(record_.cameraExport)); }

private:
    static void store(std::int32_t& field, std::int32_t value) {
        std::atomic_ref(field).store(value, std::memory_order_relaxed);
    }
    static std::int32_t load(std::int32_t& field) { return std::atomic_ref(field).load(std::memory_order_relaxed); }

    CamsubRunNote& record_;
};

// Everything one run may use. The services are owned elsewhere (the Win32
// entry or a test) and outlive the run.
struct Platform {
    Console& console;
    FileMappings& fileMappings;
    LibraryLoader& libraries;
    Clock& clock;
    Processes& processes;
    Windows& windows;
    Shell& shell;
    RunNote& note;
};

}  // namespace camsub::platform
