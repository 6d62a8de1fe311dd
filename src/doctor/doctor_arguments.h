#pragma once

// camsub-doctor [FOLDER] [--json] [--load] [--version]

#include <span>
#include <string>
#include <string_view>

namespace camsub::doctor {

struct DoctorArguments {
    std::u16string folder;  // empty: the doctor's own folder
    bool json = false;
    bool load = false;
    bool version = false;
};

struct ParsedArguments {
    bool ok = false;
    DoctorArguments arguments;
    std::u16string error;  // when not ok: what was wrong
};

inline constexpr std::u16string_view kDoctorUsage = u"usage: camsub-doctor [FOLDER] [--json] [--load] [--version]";

// `arguments` without the program name. Options in any order; at most one
// FOLDER; anything else starting with "-" is an unknown option.
ParsedArguments parseDoctorArguments(std::span<const std::u16string_view> arguments);

}  // namespace camsub::doctor
