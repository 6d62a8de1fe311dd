#include "client/run_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

namespace camsub::client {
namespace {

// The result holds every slot the block has.
static_assert(std::size(CamsubClientResult{}.devices) == CAMSUB_DEVICE_SLOT_COUNT);

std::string hex32(std::uint32_t value) {
    // "0x", eight digits and the terminator make 11.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Lays out the texts behind the result struct in one block of memory.
class Arena {
public:
    // `first` must point to at least as many bytes as all later copies take together; nothing here
    // knows where the memory ends.
    explicit Arena(char* first) : next_(first) {}

    // Takes size() + 1 bytes. Zero bytes inside the text are copied too, so a reader of such a
    // text needs its length as well as the terminator.
    const char* copy(const std::string& text) {
        char* at = next_;
        std::memcpy(at, text.data(), text.size());
        at[text.size()] = '\0';
        next_ += text.size() + 1;
        return at;
    }
    // Takes exactly the span's size, with no terminator added. Bytes need no alignment, so they
    // may follow a text of any length.
    const std::uint8_t* copy(std::span<const std::uint8_t> bytes) {
        auto* at = reinterpret_cast<std::uint8_t*>(next_);
        std::memcpy(at, bytes.data(), bytes.size());
        next_ += bytes.size();
        return at;
    }

private:
    char* next_;
};

CamsubClientBytes copyText(Arena& arena, const DecodedText& text) {
    // The copy always ends in a terminator that the length leaves out; the last field tells
    // whether the block's own field had one.
    return CamsubClientBytes{arena.copy(text.bytes), text.bytes.size(), text.terminated ? 1 : 0};
}

}  // namespace

CamsubClientEnd classifyEnd(const process::ProcessResult& process) {
    switch (process.end) {
        case process::ProcessEnd::NotStarted: return CAMSUB_CLIENT_NOT_STARTED;
        case process::ProcessEnd::TimedOut: return CAMSUB_CLIENT_TIMED_OUT;
        case process::ProcessEnd::Crashed: return CAMSUB_CLIENT_CRASHED;
        case process::ProcessEnd::WaitFailed: return CAMSUB_CLIENT_WAIT_FAILED;
        case process::ProcessEnd::Exited: break;
    }
    switch (process.exitCode) {
        case 0: return CAMSUB_CLIENT_COMPLETED;
        case 1: return CAMSUB_CLIENT_BLOCK_NOT_OPENED;
        case 2: return CAMSUB_CLIENT_BLOCK_NOT_MAPPED;
        case CAMSUB_CLIENT_ABORT_EXIT_CODE: return CAMSUB_CLIENT_CRASHED;
        default: return CAMSUB_CLIENT_OTHER_EXIT_CODE;
    }
}

std::string describeEnd(CamsubClientEnd end, const process::ProcessResult& process, std::uint32_t timeoutMs,
                        const std::optional<FaultPlace>& crash) {
    std::string where;
    if (crash)
        where = crash->cameraExport != nullptr ? std::string(" in ") + crash->cameraExport
                                               : std::string(" outside the camera library");
    switch (end) {
        case CAMSUB_CLIENT_COMPLETED: return "the subprogram reached the block (exit code 0)";
        case CAMSUB_CLIENT_BLOCK_NOT_OPENED: return "the subprogram could not open the block (exit code 1)";
        case CAMSUB_CLIENT_BLOCK_NOT_MAPPED: return "the subprogram could not map the block (exit code 2)";
        case CAMSUB_CLIENT_CRASHED:
            if (process.exitCode == CAMSUB_CLIENT_ABORT_EXIT_CODE) {
                return "the subprogram crashed through the C runtime's abort (exit code 3, as after a C++ exception "
                       "nobody caught)" +
                       where;
            }
            return "the subprogram crashed with exception " + hex32(process.exitCode) + where;
        case CAMSUB_CLIENT_TIMED_OUT:
            return "the subprogram did not end within " + std::to_string(timeoutMs) + " ms and was terminated";
        case CAMSUB_CLIENT_NOT_STARTED: return "the subprogram could not be started: " + process.failure;
        case CAMSUB_CLIENT_WAIT_FAILED: return "the subprogram could not be waited for: " + process.failure;
        case CAMSUB_CLIENT_OTHER_EXIT_CODE:
            return "the program ended with exit code " + std::to_string(process.exitCode) +
                   ", which the subprogram never gives";
        case CAMSUB_CLIENT_INVALID_REQUEST:
        case CAMSUB_CLIENT_BLOCK_NOT_CREATED: break;
    }
    return process.failure;
}

std::string describeCutShort(CamsubClientEnd end, std::optional<std::int32_t> command, const DecodedBlock& block) {
    if (end != CAMSUB_CLIENT_TIMED_OUT && end != CAMSUB_CLIENT_CRASHED) return {};
    // This comes before the test of the command: once the outcome is written, the warning below
    // would be wrong even for a command that closes the main application.
    if (block.complete) return "; it had written its whole result first (the command had finished)";
    // An empty `command` equals neither value, so *command below is reached only when there is
    // one.
    const bool closesTheMainApplication =
        command == CAMSUB_COMMAND_CLOSE_MAIN_APPLICATION || command == CAMSUB_COMMAND_RESTART_MAIN_APPLICATION;
    if (block.written == 0 || !closesTheMainApplication) return {};
    return "; command " + std::to_string(*command) +
           " did not finish: whatever the block says, the main application may already be closed, or started "
           "again: look for its window (the marker) before starting it";
}

namespace {

// The result in a caller's layout: the library's own, or the one without a
// size; both have the same fields under the same names.
template <class Layout>
Layout* pack(const RunReport& report) {
    // Stays empty when the report has no block; the result's block fields then keep their
    // defaults.
    std::optional<DecodedBlock> decoded;
    if (report.block) decoded = decodeBlock({report.block->before, report.block->ownFill}, report.block->after);
    const std::string message =
        decoded ? report.message + describeCutShort(report.end, report.command, *decoded) : report.message;
    // Stands in for the status text when there is no block, so that the result's statusText is an
    // empty string and not null.
    const std::string empty;
    // A reading with any other outcome holds no place, only the reason why there is none.
    const bool hangKnown = report.hang && report.hang->outcome == RunNoteOutcome::Read;
    const std::string hangExport = hangKnown && report.hang->cameraExport != nullptr ? report.hang->cameraExport : "";
    const std::string crashExport =
        report.crash && report.crash->cameraExport != nullptr ? report.crash->cameraExport : "";
    // Each text copied below must be counted here with its terminator: an output of "ab" takes 3
    // bytes. An absent export is counted as 1 byte but not copied, so the sum may be larger than
    // what is used, never smaller.
    std::size_t size = sizeof(Layout);
    for (const std::string* text :
         {&message, &report.commandLine, &report.blockName, &report.process.output, &report.process.errorOutput,
          decoded ? &decoded->statusText : &empty, &hangExport, &crashExport}) {
        size += text->size() + 1;
    }
    if (decoded) {
        for (const DecodedDevice& device : decoded->devices) {
            size += device.name.bytes.size() + 1 + device.serialNumber.bytes.size() + 1;
        }
        // The raw block is copied without a terminator, so its size is added as it is.
        size += CAMSUB_BLOCK_SIZE;
    }
    // Allocated with malloc because releaseResult frees it with free. When memory runs out the
    // caller gets null instead of a result.
    void* memory = std::malloc(size);
    if (memory == nullptr) return nullptr;
    // Every field starts at its default, so those not set below, such as the hang fields of a run
    // with no hang reading, are defined.
    auto* result = new (memory) Layout{};
    // Only this layout has cbSize; without `if constexpr` the template would not compile for the
    // other one.
    if constexpr (std::is_same_v<Layout, CamsubClientResult>) result->cbSize = sizeof(Layout);
    Arena arena(static_cast<char*>(memory) + sizeof(Layout));

    result->end = report.end;
    result->exitCode = report.process.exitCode;
    result->systemError = report.process.systemError;
    result->message = arena.copy(message);
    result->commandLine = arena.copy(report.commandLine);
    result->blockName = arena.copy(report.blockName);
    result->output = arena.copy(report.process.output);
    result->outputLength = report.process.output.size();
    result->errorOutput = arena.copy(report.process.errorOutput);
    result->errorOutputLength = report.process.errorOutput.size();
    result->outputCut = report.process.outputCut ? 1 : 0;
    result->statusText = arena.copy(decoded ? decoded->statusText : empty);
    if (hangKnown) {
        // A flag of its own is needed because 0 is a valid command and a valid device.
        result->hangKnown = 1;
        result->hangCommand = report.hang->command;
        result->hangDevice = report.hang->device;
        result->hangExport = hangExport.empty() ? nullptr : arena.copy(hangExport);
    }
    if (report.crash) {
        result->crashKnown = 1;
        result->crashCommand = report.crash->command;
        result->crashDevice = report.crash->device;
        result->crashExport = crashExport.empty() ? nullptr : arena.copy(crashExport);
    }
    // Everything above is filled in for every run, everything below only from a decoded block.
    if (!decoded) return result;

    result->blockBytes = arena.copy(report.block->after);
    result->blockLength = CAMSUB_BLOCK_SIZE;
    result->writtenFields = decoded->written;
    result->unknownFields = decoded->unknown;
    result->blockComplete = decoded->complete ? 1 : 0;
    // One written field is enough here, while blockComplete needs the outcome, the run's last
    // write. A run that crashed halfway can have the first set and the second not.
    result->blockRead = decoded->written != 0 ? 1 : 0;
    result->resultCode = decoded->resultCode;
    result->successFlag = decoded->successFlag;
    result->deviceNo = decoded->deviceNo;
    result->status = decoded->status;
    // A value of 0 may be what the run wrote or the default of a field it did not write; the flag
    // tells which.
    result->isUsb30Known = (decoded->written & CAMSUB_CLIENT_WROTE_IS_USB30) != 0 ? 1 : 0;
    result->isUsb30 = decoded->isUsb30;
    result->pTypeKnown = (decoded->written & CAMSUB_CLIENT_WROTE_PTYPE) != 0 ? 1 : 0;
    result->pType = decoded->pType;
    result->deviceCount = decoded->devices.size();
    // k counts the decoded devices. The static_assert above keeps the result's array as long as
    // the block's list of slots.
    for (std::size_t k = 0; k < decoded->devices.size(); ++k) {
        const DecodedDevice& from = decoded->devices[k];
        CamsubClientDevice& to = result->devices[k];
        to.vendorId = from.vendorId;
        to.productId = from.productId;
        to.ChiID = from.ChiID;
        to.nDevType = from.nDevType;
        to.chUser = from.chUser;
        to.name = copyText(arena, from.name);
        to.serialNumber = copyText(arena, from.serialNumber);
    }
    return result;
}

}  // namespace

CamsubClientResult* packResult(const RunReport& report) { return pack<CamsubClientResult>(report); }

UnsizedResult* packUnsizedResult(const RunReport& report) { return pack<UnsizedResult>(report); }

// One free is enough for both layouts, because every text and byte array of a result lies in the
// same allocation. All pointers taken from the result end with it, and null is allowed, as free
// does nothing with it.
void releaseResult(void* result) { std::free(result); }

const char* endName(CamsubClientEnd end) {
    switch (end) {
        case CAMSUB_CLIENT_COMPLETED: return "completed";
        case CAMSUB_CLIENT_BLOCK_NOT_OPENED: return "block-not-opened";
        case CAMSUB_CLIENT_BLOCK_NOT_MAPPED: return "block-not-mapped";
        case CAMSUB_CLIENT_CRASHED: return "crashed";
        case CAMSUB_CLIENT_TIMED_OUT: return "timed-out";
        case CAMSUB_CLIENT_NOT_STARTED: return "not-started";
        case CAMSUB_CLIENT_OTHER_EXIT_CODE: return "other-exit-code";
        case CAMSUB_CLIENT_INVALID_REQUEST: return "invalid-request";
        case CAMSUB_CLIENT_BLOCK_NOT_CREATED: return "block-not-created";
        case CAMSUB_CLIENT_WAIT_FAILED: return "wait-failed";
    }
    return "unknown";
}

// Works as endName does; a new status needs its case here, or it is reported as "unknown".
const char* statusName(CamsubClientStatus status) {
    switch (status) {
        case CAMSUB_CLIENT_STATUS_NONE: return "none";
        case CAMSUB_CLIENT_STATUS_STARTED: return "started";
        case CAMSUB_CLIENT_STATUS_DONE: return "done";
        case CAMSUB_CLIENT_STATUS_LIBRARY_LOAD_FAILED: return "library-load-failed";
        case CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_ENDED: return "main-application-ended";
        case CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_STARTED: return "main-application-started";
        case CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE: return "device-list-done";
        case CAMSUB_CLIENT_STATUS_OTHER: return "other";
    }
    return "unknown";
}

}  // namespace camsub::client
