#include "appctl/close_step.h"

#include "appctl/window_locator.h"

namespace camsub::appctl {
namespace {

// SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_WRITE | PROCESS_VM_READ
// | PROCESS_VM_OPERATION | PROCESS_TERMINATE
constexpr std::uint32_t kProcessAccess = 0x100439;
constexpr std::uint32_t kTerminationExitCode = 0xFFFFFFFF;
constexpr std::uint32_t kProcessEndWaitMilliseconds = 1000;
constexpr std::uint32_t kPauseAfterCloseMilliseconds = 1000;

}  // namespace

Outcome closeStep(SharedBlock& block, platform::Platform& os) {
    const platform::WindowHandle window = findAndQuitMainWindow(os.windows);
    if (window == platform::kNoWindow) return kOutcomeFailure;

    // 0: the window has gone since the enumeration.
    const std::uint32_t processId = os.windows.owningProcessId(window);
    if (processId == 0) return kOutcomeFailure;

    {
        const std::unique_ptr<platform::Process> process = os.processes.open(kProcessAccess, false, processId);
        if (!process) return kOutcomeFailure;
        // No time of its own to shut down: the quit request only goes first.
        process->terminate(kTerminationExitCode);
        process->wait(kProcessEndWaitMilliseconds);
    }
    setStatusText(block, status::kMainApplicationEnded);
    os.clock.sleep(kPauseAfterCloseMilliseconds);
    return kOutcomeSuccess;
}

}  // namespace camsub::appctl
