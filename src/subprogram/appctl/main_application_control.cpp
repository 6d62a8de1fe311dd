/*
 * Carries out the close and restart commands. Restarting closes first, waits until no main window
 * is found, then starts the application again and writes the started text.
 */
#include "appctl/main_application_control.h"

#include "appctl/close_step.h"
#include "appctl/relaunch.h"
#include "appctl/window_locator.h"

namespace camsub::appctl {
namespace {

constexpr int kWaitPasses = 4;
constexpr std::uint32_t kPauseWhileWindowStaysMilliseconds = 1000;

// Each pass asks a window that is still there to quit once more.
bool waitForMainWindowToGo(platform::Platform& os) {
    for (int pass = 0; pass < kWaitPasses; ++pass) {
        if (findAndQuitMainWindow(os.windows) == platform::kNoWindow) return true;
        os.clock.sleep(kPauseWhileWindowStaysMilliseconds);
    }
    return false;
}

}  // namespace

Outcome closeMainApplication(CommandContext& context) { return closeStep(context.block, context.os); }

Outcome restartMainApplication(CommandContext& context) {
    const Outcome closeOutcome = closeStep(context.block, context.os);
    // The close outcome is only kept for the early returns: with no window to close it is a
    // failure, yet the wait then passes at once and a successful relaunch still gives success.
    if (!waitForMainWindowToGo(context.os)) return closeOutcome;
    const RunOptions& options = context.options;
    if (!relaunchMainApplication(context.os, options.relaunchArguments, options.restartCount)) return closeOutcome;
    setStatusText(context.block, status::kMainApplicationStarted);
    return kOutcomeSuccess;
}

}  // namespace camsub::appctl
