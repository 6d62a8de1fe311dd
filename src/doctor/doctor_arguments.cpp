/*
 * Sorts the command line into flags and at most one folder in a single pass, stopping at the first
 * argument it cannot accept.
 */
#include "doctor/doctor_arguments.h"

namespace camsub::doctor {

ParsedArguments parseDoctorArguments(std::span<const std::u16string_view> arguments) {
    ParsedArguments parsed;
    bool haveFolder = false;
    for (std::u16string_view argument : arguments) {
        if (argument == u"--json") {
            parsed.arguments.json = true;
        } else if (argument == u"--load") {
            parsed.arguments.load = true;
        } else if (argument == u"--version") {
            parsed.arguments.version = true;
        } else if (argument == u"--help") {
            // Does not end the pass: "--help --bad" still fails.
            parsed.arguments.help = true;
        } else if (argument.starts_with(u"-")) {
            // A folder whose name starts with a dash lands here too, unless written like
            // ".\-name".
            parsed.error = u"unknown option " + std::u16string(argument);
            return parsed;
        } else if (argument.empty()) {
            // An empty folder in the result stands for the default, so an empty argument must not
            // pass for one.
            parsed.error = u"the folder is empty";
            return parsed;
        } else if (haveFolder) {
            parsed.error = u"more than one folder: " + std::u16string(argument);
            return parsed;
        } else {
            parsed.arguments.folder = argument;
            haveFolder = true;
        }
    }
    // Early returns leave this false, though flags already met stay set.
    parsed.ok = true;
    return parsed;
}

}  // namespace camsub::doctor
