/*
 * Takes one run from its arguments to an exit code. The options decide between a named and a
 * private block; the command found for their number works on that block through a CommandContext,
 * and its outcome is written there before the block is released. Once a block is held the exit
 * code stays BlockReached, even when the camera library does not load or the command fails.
 */
#include "driver/run.h"

#include <memory>
#include <variant>

#include "block/block_holder.h"
#include "camera/camera_library.h"
#include "common/command_context.h"
#include "common/console_writers.h"
#include "driver/dispatch.h"
#include "driver/parse_options.h"

namespace camsub {
namespace {

constexpr std::u16string_view kUsageLine = u"orviZILCAMSub -dDEVICE_NO -sSHAREDMEMMORYNAME\n";

void printFinalReport(ConsoleWriters& console, const RunOptions& options, const Command* command,
                      const SharedBlock& block, Outcome outcome) {
    // `command` may be null here, but such a run has kept its failure outcome and returns before
    // the dereference below.
    if (outcome != kOutcomeSuccess) {
        console.wide(u"Error!\n");
        return;
    }
    console.narrow(formatNarrow("Command %d  DeviceNo %d\n", options.commandNumber, options.deviceNumber));
    if (command->trailingLine != nullptr) console.narrow(command->trailingLine(block));
}

// The run ends here, without a final report: the block says why.
void reportLibraryNotLoaded(ConsoleWriters& console, SharedBlock& block) {
    setOutcome(block, kOutcomeLibraryNotLoaded);
    setStatusText(block, status::kLibraryLoadFailed);
    console.wide(u"Loading DLL Error!\n");
}

}  // namespace

ExitCode runSubprogram(std::span<const std::u16string_view> arguments, platform::Platform& os) {
    ConsoleWriters console(os.console);
    RunOptions options;
    // With too few arguments the run goes on with default options after the usage line, so a block
    // is still sought.
    if (arguments.size() < 2) {
        console.wide(kUsageLine);
    } else {
        options = parseOptions(arguments, console);
    }
    os.note.setRun(options.commandNumber, options.deviceNumber);

    std::variant<BlockHolder, BlockFailure> acquired =
        options.namedMode() ? openNamedBlock(os.fileMappings, *options.blockName) : allocatePrivateBlock();
    BlockHolder* const acquiredHolder = std::get_if<BlockHolder>(&acquired);
    if (acquiredHolder == nullptr) {
        // The variant has just two alternatives, so without a holder the failure is there to
        // dereference. The message reads blockName, so OpenFailed must come from named mode.
        if (*std::get_if<BlockFailure>(&acquired) == BlockFailure::OpenFailed) {
            console.wide(u"Failed to open shared memory: " + *options.blockName + u"\n");
            return ExitCode::BlockNotOpened;
        }
        console.wide(u"Failed to map view of shared memory\n");
        return ExitCode::BlockNotMapped;
    }
    BlockHolder& holder = *acquiredHolder;
    SharedBlock& block = holder.block();
    initBlockHeader(block, options.deviceNumber);

    // Stands when no command has the given number, so an unknown number ends as a failure.
    Outcome outcome = kOutcomeFailure;
    const Command* command = findCommand(options.commandNumber);
    std::unique_ptr<platform::Library> cameraLibrary;
    if (command != nullptr && command->needsCameraLibrary) {
        cameraLibrary = camera::bindCameraLibrary(os.libraries, console);
        if (!cameraLibrary) {
            reportLibraryNotLoaded(console, block);
            releaseBlock(holder);
            return ExitCode::BlockReached;
        }
    }
    if (command != nullptr) {
        CommandContext context{block, options, os, console, cameraLibrary.get()};
        outcome = command->run(context);
    }

    setOutcome(block, outcome);
    // trailingLine may read the block, so the report has to come before the release.
    printFinalReport(console, options, command, block, outcome);

    cameraLibrary.reset();
    releaseBlock(holder);
    return ExitCode::BlockReached;
}

}  // namespace camsub
