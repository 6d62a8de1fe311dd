/*
 * Answers the platform interfaces from state held in memory and writes the calls made into one
 * shared log. Opening a mapping, library or process looks its key up and gives null when it is
 * absent, otherwise a small object that refers to the state and the log instead of copying them.
 * The fakes must therefore outlive the objects they hand out. Those objects log their own release
 * on destruction, so the log shows lifetimes along with calls. Hooks run after the log entry and
 * the state change, which lets a test alter the world in the middle of a run.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <cstdio>

namespace camsub::platform::fake {
namespace {

// A text as the call log shows it: ASCII as it is, every other unit as \uXXXX.
std::string logged(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
            continue;
        }
        // A backslash, "u", four digits and the terminator take seven of the eight bytes. A
        // character outside the 16-bit range is two units and so gives two escapes.
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
        out += escape;
    }
    return out;
}

}  // namespace

void FakeConsole::write(std::string_view bytes) {
    // The output joins the bytes of successive writes, while the log keeps one entry per write and
    // so shows how the text was split.
    output += bytes;
    log_.push_back("stdout:" + std::string(bytes));
}

namespace {

// Borrows the bytes of the mapping's state: what is written through address() stays there after
// the view is gone. Resizing that memory while a view exists can leave its address dangling.
class FakeView final : public MappedView {
public:
    FakeView(CallLog& log, void* address) : log_(log), address_(address) {}
    ~FakeView() override { log_.push_back("UnmapViewOfFile"); }
    void* address() const override { return address_; }

private:
    CallLog& log_;
    void* address_;
};

class FakeMapping final : public FileMapping {
public:
    FakeMapping(CallLog& log, FakeMappingState& state) : log_(log), state_(state) {}
    ~FakeMapping() override { log_.push_back("CloseHandle(mapping)"); }
    std::unique_ptr<MappedView> mapView(std::size_t length) override {
        log_.push_back("MapViewOfFile(" + std::to_string(length) + ")");
        // The length may equal the memory's size but not exceed it: with 16 bytes held, 16
        // succeeds and 17 gives null. The attempt is logged either way.
        if (state_.viewFails || length > state_.memory.size()) return nullptr;
        return std::make_unique<FakeView>(log_, state_.memory.data());
    }

private:
    CallLog& log_;
    FakeMappingState& state_;
};

class FakeLibrary final : public Library {
public:
    FakeLibrary(CallLog& log, const std::map<std::string, ExportAddress>& exports) : log_(log), exports_(exports) {}
    ~FakeLibrary() override { log_.push_back("FreeLibrary"); }
    ExportAddress findExport(const char* name) override {
        log_.push_back("GetProcAddress(" + std::string(name) + ")");
        const auto found = exports_.find(name);
        // An export registered with a null address looks the same to the caller as one that is
        // absent.
        return found == exports_.end() ? nullptr : found->second;
    }

private:
    CallLog& log_;
    const std::map<std::string, ExportAddress>& exports_;
};

class FakeProcess final : public Process {
public:
    FakeProcess(FakeProcesses& processes, CallLog& log, std::uint32_t id) : processes_(processes), log_(log), id_(id) {}
    ~FakeProcess() override { log_.push_back("CloseHandle(process)"); }
    void terminate(std::uint32_t exitCode) override {
        log_.push_back("TerminateProcess(" + std::to_string(id_) + ", " + std::to_string(exitCode) + ")");
        // Marked before the hook runs, so onTerminate sees the process as ended and a later open()
        // of the same id gives null. Indexing adds a default entry if the test has erased the id
        // meanwhile.
        processes_.running[id_].terminated = true;
        if (processes_.onTerminate) processes_.onTerminate(id_);
    }
    // Only logs: the fake clock does not move and the process state stays as it is.
    void wait(std::uint32_t milliseconds) override {
        log_.push_back("WaitForSingleObject(" + std::to_string(milliseconds) + ")");
    }

private:
    FakeProcesses& processes_;
    CallLog& log_;
    std::uint32_t id_;
};

}  // namespace

std::unique_ptr<FileMapping> FakeFileMappings::open(std::u16string_view name) {
    log_.push_back("OpenFileMapping(" + logged(name) + ")");
    const auto found = existing.find(std::u16string(name));
    if (found == existing.end()) return nullptr;
    return std::make_unique<FakeMapping>(log_, found->second);
}

std::unique_ptr<Library> FakeLibraryLoader::load(std::u16string_view fileName) {
    log_.push_back("LoadLibrary(" + logged(fileName) + ")");
    // Matches the exact text, so a different case or an added folder is a different library.
    const auto found = available.find(std::u16string(fileName));
    if (found == available.end()) return nullptr;
    return std::make_unique<FakeLibrary>(log_, found->second);
}

void FakeClock::sleep(std::uint32_t milliseconds) {
    log_.push_back("Sleep(" + std::to_string(milliseconds) + ")");
    // The time moves before the hook runs, so onSleep already sees the later clock.
    elapsedMilliseconds += milliseconds;
    if (onSleep) onSleep();
}

std::unique_ptr<Process> FakeProcesses::open(std::uint32_t access, bool inheritHandle, std::uint32_t processId) {
    log_.push_back("OpenProcess(" + std::to_string(access) + ", " + (inheritHandle ? "inherit" : "no-inherit") + ", " +
                   std::to_string(processId) + ")");
    const auto found = running.find(processId);
    // An id that is unknown, closed to opening or already terminated gives the same null; the
    // access and inherit arguments affect only the log.
    if (found == running.end() || !found->second.canOpen || found->second.terminated) return nullptr;
    return std::make_unique<FakeProcess>(*this, log_, processId);
}

std::u16string FakeProcesses::ownExecutablePath(std::size_t capacity) {
    log_.push_back("GetModuleFileName(" + std::to_string(capacity) + ")");
    // The capacity counts the terminator too: a path of 28 units needs 29, and with 28 the result
    // is empty rather than cut short.
    if (executablePath.size() + 1 > capacity) return {};
    return executablePath;
}

// Gives a pointer into topLevel, valid only until windows are added or removed, so fetch it again
// after a hook has run. The lookup itself is not logged.
FakeWindow* FakeWindows::find(WindowHandle window) {
    const auto found =
        std::find_if(topLevel.begin(), topLevel.end(), [&](const FakeWindow& w) { return w.handle == window; });
    return found == topLevel.end() ? nullptr : &*found;
}

void FakeWindows::enumerate(const std::function<bool(WindowHandle)>& visit) {
    log_.push_back("EnumWindows");
    // A copy, so a visit that changes the windows cannot disturb the walk.
    std::vector<WindowHandle> handles;
    for (const FakeWindow& window : topLevel) handles.push_back(window.handle);
    // A window removed by an earlier visit is still presented; the property and process lookups
    // then answer 0 for it.
    for (WindowHandle handle : handles) {
        if (!visit(handle)) break;
    }
}

std::uintptr_t FakeWindows::getProperty(WindowHandle window, std::u16string_view name) {
    log_.push_back("GetProp(" + std::to_string(static_cast<std::uintptr_t>(window)) + ", " + logged(name) + ")");
    const FakeWindow* found = find(window);
    if (found == nullptr) return 0;
    const auto property = found->properties.find(std::u16string(name));
    // A missing window, a missing property and a stored 0 all read as 0.
    return property == found->properties.end() ? 0 : property->second;
}

bool FakeWindows::isMinimized(WindowHandle window) {
    log_.push_back("IsIconic(" + std::to_string(static_cast<std::uintptr_t>(window)) + ")");
    const FakeWindow* found = find(window);
    return found != nullptr && found->minimized;
}

void FakeWindows::show(WindowHandle window, int showCommand, std::uint32_t waitMilliseconds) {
    const std::string call =
        "ShowWindow(" + std::to_string(static_cast<std::uintptr_t>(window)) + ", " + std::to_string(showCommand) + ")";
    log_.push_back(call);
    FakeWindow* found = find(window);
    if (found == nullptr) return;
    // A hung window stays minimized and uses up the whole wait: 500 ms moves the clock by 500,
    // without running onSleep, and leaves a second log entry.
    if (found->hung) {
        // The waiting time passes on the clock, as a sleep would.
        clock_.elapsedMilliseconds += waitMilliseconds;
        log_.push_back(call + " still waiting after " + std::to_string(waitMilliseconds) + " ms");
        return;
    }
    // Whatever showCommand is, a window that responds ends up not minimized.
    found->minimized = false;
}

void FakeWindows::postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    log_.push_back("PostMessage(" + std::to_string(static_cast<std::uintptr_t>(window)) + ", " +
                   std::to_string(message) + ", " + std::to_string(wParam) + ", " + std::to_string(lParam) + ")");
    // The hook runs even for a handle that is not in topLevel; posting changes no window by
    // itself.
    if (onPostMessage) onPostMessage(window, message);
}

std::uint32_t FakeWindows::owningProcessId(WindowHandle window) {
    log_.push_back("GetWindowThreadProcessId(" + std::to_string(static_cast<std::uintptr_t>(window)) + ")");
    const FakeWindow* found = find(window);
    return found == nullptr ? 0 : found->processId;
}

std::u16string FakeShell::removeFileSpec(std::u16string_view path) {
    log_.push_back("PathRemoveFileSpec(" + logged(path) + ")");
    // Either slash counts: "C:\a\b.exe" has its last one at index 4 and gives "C:\a", while
    // "b.exe" has none and gives an empty text.
    const auto separator = path.find_last_of(u"\\/");
    if (separator == std::u16string_view::npos) return {};
    // "C:\" keeps its separator, as the shell helper does.
    if (separator == 2 && path.size() > 1 && path[1] == u':') return std::u16string(path.substr(0, 3));
    return std::u16string(path.substr(0, separator));
}

std::intptr_t FakeShell::execute(std::u16string_view verb, std::u16string_view file, std::u16string_view parameters,
                                 std::u16string_view directory, int showCommand) {
    log_.push_back("ShellExecute(" + logged(verb) + ", " + logged(file) + ", " + logged(parameters) + ", " +
                   logged(directory) + ", " + std::to_string(showCommand) + ")");
    // Keeps its own unescaped copies, since the views may not outlive the call, and the result
    // returned below does not depend on them.
    launches.push_back(Launch{std::u16string(verb), std::u16string(file), std::u16string(parameters),
                              std::u16string(directory), showCommand});
    return executeResult;
}

}  // namespace camsub::platform::fake
