/*
 * Maps a command number to its entry by a linear search of a constant table, and gives null for a
 * number the table lacks; the pointer stays valid for the whole run, so callers need not copy the
 * entry.
 */
#include "driver/dispatch.h"

#include <array>

#include "appctl/main_application_control.h"
#include "camera/camera_commands.h"

namespace camsub {
namespace {

constexpr std::array kCommands{
    Command{1, true, camera::queryConnectionInfo, camera::connectionInfoLine},
    Command{2, true, camera::callCameraReady, nullptr},
    Command{3, false, appctl::closeMainApplication, nullptr},
    Command{4, false, appctl::restartMainApplication, nullptr},
    Command{5, true, camera::makeDeviceList, nullptr},
};

}  // namespace

const Command* findCommand(std::int32_t number) {
    for (const Command& command : kCommands) {
        if (command.number == number) return &command;
    }
    return nullptr;
}

}  // namespace camsub
