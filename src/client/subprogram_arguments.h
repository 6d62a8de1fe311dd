#pragma once

// The subprogram's arguments in an order under which it reads each of them
// back exactly. Its parser examines every argument as an option in its own
// turn, also the one that is the value of -p or -s: a relaunch text or a
// block name may itself read as -c3 (and change the command) or as -p or -s
// (and take the argument after it). Such a text is placed where what it does
// is undone or where it cannot take anything: before the genuine -d, -c and
// -r, which override what it set, or last, where -p and -s take nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::client {

struct SubprogramOptions {
    std::int32_t device = 0;
    std::int32_t command = 0;
    std::int32_t restartCount = 0;
    std::optional<std::u16string> relaunchText;  // -p; nullopt: none
};

// Why no order carries both texts, in UTF-8; nullopt when an order does.
// Only a relaunch text that reads as -p or -s together with a block name that
// reads as -s has none: both would have to be the last argument.
std::optional<std::string> noOrderFor(const std::optional<std::u16string>& relaunchText, std::u16string_view blockName);

// Every argument after the program's name, "-s NAME" included. `blockName`
// must pass noOrderFor with the options' relaunch text.
std::vector<std::u16string> subprogramArguments(const SubprogramOptions& options, std::u16string_view blockName);

}  // namespace camsub::client
