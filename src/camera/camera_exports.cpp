/*
 * Looks up the camera library's exports and calls them through foreign_call, with the export's
 * name in the run note for just as long as the call lasts. Each call function holds a NotedCall
 * whose destructor clears the name once the result is in hand.
 */
#include "camera/camera_exports.h"

namespace camsub::camera {
namespace {

// Names the export in the run's note from construction until destruction.
class NotedCall {
public:
    NotedCall(platform::RunNote& note, const char* name) : note_(note) {
        // Only the pointer is stored, so the name must outlive the call.
        note_.cameraExport.store(name, std::memory_order_relaxed);
    }
    ~NotedCall() { note_.cameraExport.store(nullptr, std::memory_order_relaxed); }
    NotedCall(const NotedCall&) = delete;
    NotedCall& operator=(const NotedCall&) = delete;

private:
    platform::RunNote& note_;
};

}  // namespace

CameraExport findCameraExport(CommandContext& context, const char* name) {
    // The address is null for a missing export, and the call functions below pass it on unchecked,
    // so test it first.
    return CameraExport{name, context.cameraLibrary->findExport(name)};
}

std::int32_t callWithInt32(CommandContext& context, const CameraExport& function, std::int32_t argument) {
    const NotedCall noted(context.os.note, function.name);
    return foreign_call::callWithInt32(function.address, argument);
}

std::int32_t callWithPointer(CommandContext& context, const CameraExport& function, void** argument) {
    const NotedCall noted(context.os.note, function.name);
    return foreign_call::callWithPointer(function.address, argument);
}

std::int32_t callWithNothing(CommandContext& context, const CameraExport& function) {
    const NotedCall noted(context.os.note, function.name);
    return foreign_call::callWithNothing(function.address);
}

}  // namespace camsub::camera
