/*
 * Looks up functions of the camera library by name and calls them through foreign_call, with the
 * run's note holding the export's index during the call. findCameraExport pairs the address with
 * that index, and the three call wrappers differ only in the argument they pass. They do not test
 * the address, so callers must compare it with null first.
 */
#include "camera/camera_exports.h"

#include <cstring>

namespace camsub::camera {
namespace {

// Names the export in the run's note from construction until destruction.
class NotedCall {
public:
    NotedCall(platform::RunNote& note, std::int32_t index) : note_(note) { note_.setCameraExport(index); }
    // Runs after the foreign call's result has been taken, so the note covers the call to its end.
    ~NotedCall() { note_.setCameraExport(CAMSUB_RUN_NOTE_NO_EXPORT); }
    // A copy's destructor would clear the note while the call is still running.
    NotedCall(const NotedCall&) = delete;
    NotedCall& operator=(const NotedCall&) = delete;

private:
    platform::RunNote& note_;
};

// The export's place in the contract's list, which the run note holds.
std::int32_t contractIndex(const char* name) {
    static constexpr const char* kNames[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;
    std::int32_t index = 0;
    while (index < CAMSUB_EXPORT_COUNT && std::strcmp(kNames[index], name) != 0) ++index;
    // A name outside the list gets the same value the note holds between calls.
    return index < CAMSUB_EXPORT_COUNT ? index : CAMSUB_RUN_NOTE_NO_EXPORT;
}

}  // namespace

CameraExport findCameraExport(CommandContext& context, const char* name) {
    // The context's cameraLibrary must be bound, so only the camera commands may come here.
    return CameraExport{name, contractIndex(name), context.cameraLibrary->findExport(name)};
}

std::int32_t callWithInt32(CommandContext& context, const CameraExport& function, std::int32_t argument) {
    const NotedCall noted(context.os.note, function.index);
    return foreign_call::callWithInt32(function.address, argument);
}

std::int32_t callWithPointer(CommandContext& context, const CameraExport& function, void** argument) {
    const NotedCall noted(context.os.note, function.index);
    return foreign_call::callWithPointer(function.address, argument);
}

std::int32_t callWithNothing(CommandContext& context, const CameraExport& function) {
    const NotedCall noted(context.os.note, function.index);
    return foreign_call::callWithNothing(function.address);
}

}  // namespace camsub::camera
