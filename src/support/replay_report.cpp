/*
 * Filters a report line by line in one pass: a line that opens with a weight is kept, and so are
 * the lines after it that begin with a space, until some other line ends the finding.
 */
#include "support/replay_report.h"

#include <array>

namespace camsub::support {
namespace {

bool startsFinding(std::string_view line) {
    static constexpr std::array<std::string_view, 3> kWeights{"stop ", "warning ", "note "};
    // The trailing space belongs to the weight, so "stopped" does not match.
    for (std::string_view weight : kWeights) {
        if (line.starts_with(weight)) return true;
    }
    return false;
}

}  // namespace

std::string doctorFindings(std::string_view report) {
    std::string out;
    bool inFinding = false;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string_view::npos) end = report.size();
        std::string_view line = report.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (startsFinding(line)) {
            inFinding = true;
        } else if (!line.starts_with(' ')) {
            // An empty line also ends a finding.
            inFinding = false;
        }
        if (inFinding) out += std::string(line) + "\n";
        start = end + 1;
    }
    return out;
}

}  // namespace camsub::support
