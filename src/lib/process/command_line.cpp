/*
 * Builds a command line by quoting the program name and appending each argument after a space,
 * quoted only where needed.
 */
#include "process/command_line.h"

namespace camsub::process {
namespace {

void appendQuoted(std::u16string& line, std::u16string_view argument) {
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string_view::npos) {
        line += argument;
        return;
    }
    line += u'"';
    // The end is tested inside the loop, after counting backslashes, so that trailing ones are
    // still written.
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == u'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            // One trailing backslash becomes two, so the closing quote still closes.
            line.append(backslashes * 2, u'\\');
            break;
        }
        // One backslash before a quote becomes 1 * 2 + 1 = 3.
        line.append(*it == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        line += *it;
    }
    line += u'"';
}

}  // namespace

std::u16string buildCommandLine(std::u16string_view program, const std::vector<std::u16string>& arguments) {
    std::u16string line = u"\"";
    line += program;
    line += u'"';
    for (const std::u16string& argument : arguments) {
        line += u' ';
        appendQuoted(line, argument);
    }
    return line;
}

}  // namespace camsub::process
