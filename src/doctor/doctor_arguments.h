#pragma once

// camsub-doctor [FOLDER] [--json] [--load] [--version] | --help

#include <span>
#include <string>
#include <string_view>

namespace camsub::doctor {

struct DoctorArguments {
    std::u16string folder;  // empty: the doctor's own folder
    bool json = false;
    bool load = false;
    bool version = false;
    bool help = false;
};

struct ParsedArguments {
    bool ok = false;
    DoctorArguments arguments;
    std::u16string error;  // when not ok: what was wrong
};

inline constexpr std::u16string_view kDoctorUsage = u"usage: camsub-doctor [FOLDER] [--json] [--load] [--version]";

// What --help prints after the usage line.
inline constexpr std::u16string_view kDoctorHelp =
    u"Says why a command of orviZILCAMSub.exe cannot work in FOLDER (default: the\n"
    u"folder of camsub-doctor.exe): the subprogram, the camera library and every\n"
    u"DLL it needs as the loader finds them, and the main application.\n"
    u"\n"
    u"  --json      the report as JSON instead of a table\n"
    u"  --load      also load the camera library as the subprogram does\n"
    u"  --version   the doctor's version\n"
    u"\n"
    u"Exit code: 0 every command can work; 1 a finding stops at least one command;\n"
    u"2 wrong arguments, or FOLDER is not a folder.\n";

// `arguments` without the program name. Options in any order; at most one
// FOLDER; anything else starting with "-" is an unknown option.
ParsedArguments parseDoctorArguments(std::span<const std::u16string_view> arguments);

}  // namespace camsub::doctor
