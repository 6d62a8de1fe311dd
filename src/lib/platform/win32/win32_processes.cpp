/*
 * Implements sleeping, opening another process and finding the program's own path. An opened
 * process is held by a scoped handle, through which it can be terminated and waited for.
 */
#include "platform/win32/win32_services.h"
#include "winapi/module_path.h"
#include "winapi/wide_text.h"

namespace camsub::platform::win32 {
namespace {

class Win32Process final : public Process {
public:
    explicit Win32Process(ScopedKernelHandle handle) : handle_(std::move(handle)) {}

    void terminate(std::uint32_t exitCode) override { ::TerminateProcess(handle_.get(), exitCode); }
    // Returns when the process ends or the time is up, and does not tell the caller which.
    void wait(std::uint32_t milliseconds) override { ::WaitForSingleObject(handle_.get(), milliseconds); }

private:
    ScopedKernelHandle handle_;
};

}  // namespace

void Win32Clock::sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

// The access must include PROCESS_TERMINATE for terminate() and SYNCHRONIZE for wait() to work.
std::unique_ptr<Process> Win32Processes::open(std::uint32_t access, bool inheritHandle, std::uint32_t processId) {
    ScopedKernelHandle handle(::OpenProcess(access, inheritHandle ? TRUE : FALSE, processId));
    if (!handle.valid()) return nullptr;
    return std::make_unique<Win32Process>(std::move(handle));
}

std::u16string Win32Processes::ownExecutablePath(std::size_t capacity) {
    return fromWide(winapi::modulePath(nullptr, capacity));
}

}  // namespace camsub::platform::win32
