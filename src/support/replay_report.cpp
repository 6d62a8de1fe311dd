/*
 * Two separate filters over text that comes out of a bundle. One picks the findings out of the
 * doctor's report and passes their bytes on unescaped; the other limits and escapes text for a
 * console. Findings meant for the console therefore have to go through the second as well.
 */
#include "support/replay_report.h"

#include <algorithm>
#include <array>

#include "orvizil/camsub_doctor_report.h"
#include "text/utf8_decode.h"

namespace camsub::support {
namespace {

bool startsFinding(std::string_view line) {
    static constexpr std::array<std::string_view, 3> kWeights{
        CAMSUB_DOCTOR_WEIGHT_STOP(), CAMSUB_DOCTOR_WEIGHT_WARNING(), CAMSUB_DOCTOR_WEIGHT_NOTE()};
    for (std::string_view weight : kWeights) {
        // The size is tested before the index, and the space keeps a longer word out: "notes" does
        // not open a "note".
        if (line.starts_with(weight) && line.size() > weight.size() && line[weight.size()] == ' ') return true;
    }
    return false;
}

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// One line, its end taken off, as it is shown.
std::string shownLine(std::string_view line) {
    std::string out;
    std::size_t at = 0;
    // The limit counts bytes written, not read: an escaped byte takes four, so 128 control
    // characters fill a line of 512.
    while (at < line.size() && out.size() < kShownLineBytes) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        // Beyond ASCII, a whole UTF-8 sequence that is no C1 control (U+0080 to U+009F).
        const Utf8CodePoint point = byte < 0x80 ? Utf8CodePoint{} : decodeUtf8At(line, at);
        // A C1 control fails the second test and is escaped byte by byte: U+0085, the bytes C2 85,
        // comes out as \xC2\x85.
        if (point.length != 0 && point.value >= 0xA0) {
            out.append(line.substr(at, point.length));
            at += point.length;
            continue;
        }
        if (byte == '\t') {
            out += '\t';
        } else {
            appendEscaped(out, byte);
        }
        ++at;
    }
    if (at < line.size()) out += " [... " + std::to_string(line.size() - at) + " more bytes]";
    return out;
}

}  // namespace

std::string shownText(std::string_view text) {
    std::string out;
    std::size_t lines = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (lines == kShownLines) {
            std::size_t rest = 0;
            // Counts line starts, so a final line break adds no line: "a\nb\n" counts as 2, and so
            // does "a\nb".
            for (std::size_t at = 0; at < text.size(); at = std::min(text.find('\n', at), text.size()) + 1) ++rest;
            out += "[... " + std::to_string(rest) + " more lines]\n";
            break;
        }
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        out += shownLine(line) + "\n";
        ++lines;
        // A last line without a line break has end equal to the size; removing end + 1 characters
        // would then go past the text, which remove_prefix does not allow.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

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
            // Any line that is neither indented nor a finding's first, an empty one included,
            // closes the finding, so indented lines below a heading are not taken.
            inFinding = false;
        }
        if (inFinding) out += std::string(line) + "\n";
        start = end + 1;
    }
    return out;
}

}  // namespace camsub::support
