/*
 * Maps a command number to the function that carries it out, through a table built at compile
 * time. findCommand returns a pointer into that table, so it stays valid for the entire run and
 * the caller must not free it.
 */
#include "driver/dispatch.h"

#include <array>

#include "appctl/main_application_control.h"
#include "camera/camera_commands.h"
#include "orvizil/camsub_camera_library.h"

namespace camsub {
namespace {

constexpr Command command(std::int32_t number, Outcome (*run)(CommandContext&),
                          std::string (*trailingLine)(const SharedBlock&) = nullptr) {
    // The library requirement is derived from the number by the shared macro, so an entry cannot
    // state it differently.
    return Command{number, CAMSUB_COMMAND_USES_CAMERA_LIBRARY(number), run, trailingLine};
}

constexpr std::array kCommands{
    command(CAMSUB_COMMAND_CONNECTION_INFO, camera::queryConnectionInfo, camera::connectionInfoLine),
    command(CAMSUB_COMMAND_CAMERA_READY, camera::callCameraReady),
    command(CAMSUB_COMMAND_CLOSE_MAIN_APPLICATION, appctl::closeMainApplication),
    command(CAMSUB_COMMAND_RESTART_MAIN_APPLICATION, appctl::restartMainApplication),
    command(CAMSUB_COMMAND_DEVICE_LIST, camera::makeDeviceList),
};

}  // namespace

const Command* findCommand(std::int32_t number) {
    for (const Command& command : kCommands) {
        // The first match wins, so a second entry with the same number would never be reached.
        if (command.number == number) return &command;
    }
    return nullptr;
}

}  // namespace camsub
