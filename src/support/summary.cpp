/*
 * Builds the summary as one string, appended in the order it is read: heading, privacy, parts,
 * machine, files. The two tables take two passes each, one to find the longest entry and one to
 * write the rows. No input is checked here, so the callers' texts appear as they are.
 */
#include "support/summary.h"

#include <algorithm>

namespace camsub::support {
namespace {

// Text as wide as the column or wider comes back unchanged, with no space after it, which is why
// the callers add 2 to the longest entry. Widths count bytes.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// A last line without a line break gets one, and an empty text gives nothing: "a\nb" indented by
// two spaces becomes "  a\n  b\n".
std::string indented(std::string_view lines, std::string_view indent) {
    std::string out;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string_view::npos) end = lines.size();
        out += std::string(indent) + std::string(lines.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return out;
}

}  // namespace

std::string summaryText(const SummaryFacts& facts, std::span<const PartOutcome> parts,
                        std::span<const SummaryFile> files) {
    std::string out = "camsub-support " + facts.version + ": a bundle for the camera application's integrator\n";
    out += "made " + facts.madeAt + " (local time)\n\n";
    out += "This file says what the bundle holds, so that you can look before you send it.\n";
    // Put in as it stands: it has to end its own last line, since the next sentence follows
    // directly.
    out += facts.privacy;
    if (!facts.maskedAnswers.empty()) {
        out +=
            "Answers of the camera library that held one of these names are masked in the recording, keeping "
            "their length:";
        for (std::size_t i = 0; i < facts.maskedAnswers.size(); ++i) {
            out += (i == 0 ? " " : ", ") + facts.maskedAnswers[i];
        }
        out += ".\n";
    }
    out += facts.serialsMasked ? "The cameras' serial numbers are masked.\n"
                               : "The cameras' serial numbers are in it as the camera library gave them.\n";
    out += "\nWhat was collected:\n";
    std::size_t titleWidth = 0;
    for (const PartOutcome& part : parts) titleWidth = std::max(titleWidth, part.title.size());
    for (const PartOutcome& part : parts) {
        // "camera library recording" has 24 characters, so beside it "crash dumps" is padded to 26
        // and the outcomes line up.
        out += "  " + padded(part.title, titleWidth + 2) + (part.done ? "done" : "failed") +
               (part.detail.empty() ? "" : ": " + part.detail) + "\n";
    }
    if (!facts.machine.empty()) out += "\nThe machine:\n" + indented(facts.machine, "  ");
    out += "\nThe files (manifest.json lists each with its size and SHA-256):\n";
    std::size_t nameWidth = 0;
    for (const SummaryFile& file : files) nameWidth = std::max(nameWidth, file.name.size());
    for (const SummaryFile& file : files) {
        out += "  " + padded(file.name, nameWidth + 2) + padded(std::to_string(file.size) + " bytes", 16) + file.about +
               "\n";
    }
    return out;
}

}  // namespace camsub::support
