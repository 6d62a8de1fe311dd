/*
 * Builds the report for people in one Table, which the sections fill from top to bottom: program
 * and folder, the files, the findings, then the commands. The helpers compose the text of a value
 * and leave alignment and line breaks to Table::row. As in the JSON report, verdicts are matched
 * to modules and exports by index. Optional verdicts that hold no value add nothing to a row or
 * leave the row out.
 */
#include <algorithm>
#include <vector>

#include "doctor/contract.h"
#include "doctor/report.h"
#include "doctor/report_words.h"
#include "pe/dll_names.h"

namespace camsub::doctor {
namespace {

// Values start in column 20, which leaves 60 characters for them on each line.
constexpr std::size_t kLabelWidth = 20;
// Command rows carry the number and title in the label, so their value column starts further
// right.
constexpr std::size_t kCommandWidth = 40;

// Lines fit an 80-column console: a value runs on in lines indented to its
// column, broken at a blank (which the break replaces); a word longer than
// the column is wide, a path as a rule, stands on a line of its own.
constexpr std::size_t kConsoleWidth = 80;

class Table {
public:
    // A label as long as the column or longer is still followed by one blank. The room is measured
    // from where the first line's value starts: the label "folder" gets 14 blanks and leaves 60
    // characters, while a label of 25 leaves 80 - 26 = 54, and the continuation lines keep to that
    // number too.
    void row(std::u16string_view label, std::u16string_view value, std::size_t width = kLabelWidth) {
        text_ += label;
        text_.append(label.size() < width ? width - label.size() : 1, u' ');
        const std::size_t room = kConsoleWidth - std::max(width, label.size() + 1);
        // Leading blanks indent the value (a tree) and stay with its first word.
        std::size_t start = value.find_first_not_of(u' ');
        // An empty value, or one of blanks only, has no word, so the loop below is skipped and the
        // row ends after the blanks.
        if (start == std::u16string_view::npos) start = value.size();
        // The indent takes up part of the room on the first line. Continuation lines start at the
        // value column without it.
        std::size_t used = start;
        text_ += value.substr(0, start);
        for (bool first = true; start < value.size(); first = false) {
            const std::size_t end = std::min(value.find(u' ', start), value.size());
            const std::size_t word = end - start;
            // The 1 is the blank before the word: with a room of 60 and 50 used, a word of 9 still
            // fits and one of 10 moves down. The first word never breaks, however long, so the
            // label is not left alone on its line.
            if (!first && used + 1 + word > room) {
                text_ += u'\n';
                text_.append(width, u' ');
                used = 0;
            } else if (!first) {
                text_ += u' ';
                ++used;
            }
            text_ += value.substr(start, word);
            used += word;
            // Skips the one blank that ended the word. After the last word this goes past the end
            // of the value and stops the loop; of two blanks in a row, the second counts as an
            // empty word, which keeps the spacing.
            start = end + 1;
        }
        text_ += u'\n';
    }
    void line(std::u16string_view value = {}) {
        text_ += value;
        text_ += u'\n';
    }
    std::u16string take() { return std::move(text_); }

private:
    std::u16string text_;
};

// Presence is tested before the headers, so a missing file is not called a bad image. A defect
// found after the headers were read is not shown here; the architecture is given as usual.
std::u16string imageSummary(const ExaminedFile& file) {
    if (!file.present()) return u"missing";
    if (!file.pe.headersRead()) return u"present, not a PE image: " + std::u16string(describeDefect(file.pe.defect));
    return u"present, " + pe::architectureName(file.pe.image.machine);
}

// Turns the bit mask into text such as "1, 3", in ascending order; a mask of 0 gives an empty
// string.
std::u16string commandList(std::uint32_t commands) {
    std::u16string list;
    for (int c = kFirstCommand; c <= kLastCommand; ++c) {
        if ((commands & (1u << c)) == 0) continue;
        if (!list.empty()) list += u", ";
        list += decimal(static_cast<std::uint64_t>(c));
    }
    return list;
}

// The closure as an indented tree under the library: each module expanded
// where it first appears, marked where it appears again.
void moduleTree(Table& table, const InstallationFacts& facts, const Diagnosis& diagnosis) {
    const std::vector<ClosureModule>& modules = facts.closure.modules;
    if (modules.empty()) return;
    // Marks modules by index once they are printed. The library is marked from the start, so a
    // module that imports it back gets "see above" and is not expanded.
    std::vector<bool> shown(modules.size(), false);
    shown[0] = true;
    struct Step {
        std::size_t module;
        std::size_t depth;
    };
    // A stack of its own replaces recursion. Children are pushed in reverse so that they pop in
    // import order: for children 1 and 2, module 1 comes first, then everything below it, then
    // module 2.
    std::vector<Step> pending;
    const auto pushChildren = [&](std::size_t parent, std::size_t depth) {
        const std::vector<std::size_t>& children = modules[parent].children;
        for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back({*child, depth});
    };
    pushChildren(0, 0);
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        const ClosureModule& module = modules[step.module];
        const ModuleVerdict& verdict = diagnosis.modules[step.module];
        std::u16string line(2 * step.depth, u' ');
        line += pe::widenBytes(module.name) + u": " + std::u16string(placeName(module.place));
        // Comparing the optional with false is deliberate in effect: an empty one is not equal to
        // false, so an undetermined verdict adds no remark, whereas negating the optional would.
        if (verdict.validImage == false) line += u", not a PE image";
        if (verdict.matchesSubprogram == false) line += u", " + pe::architectureName(module.machine);
        if (module.delayLoaded) line += u", delay-loaded";
        // Children are pushed only on a module's first appearance, which also ends the walk when
        // modules import each other in a circle.
        if (shown[step.module]) {
            line += u", see above";
        } else {
            shown[step.module] = true;
            pushChildren(step.module, step.depth + 1);
        }
        table.row(u"  imports", line);
    }
}

void librarySection(Table& table, const InstallationFacts& facts, const Diagnosis& diagnosis) {
    const ExaminedFile& library = facts.library;
    std::u16string summary = imageSummary(library);
    if (library.present())
        summary += u", " + library.path + u" (" + std::u16string(placeName(facts.libraryPlace)) + u")";
    table.row(kCameraLibraryFile, summary);
    moduleTree(table, facts, diagnosis);
    for (std::size_t i = 0; i < kCameraExports.size(); ++i) {
        // An export whose presence is undetermined gets no row; this check also makes the
        // dereference below valid.
        if (!diagnosis.exportsPresent[i]) continue;
        table.row(u"  exports", pe::widenBytes(kCameraExports[i].name) +
                                    (*diagnosis.exportsPresent[i] ? u": present" : u": missing"));
    }
    std::u16string load(loadCheckName(facts.load.check));
    if (facts.load.check == LoadCheck::Failed) {
        load += u", error " + decimal(facts.load.errorCode);
        if (!facts.load.errorMessage.empty()) load += u": " + facts.load.errorMessage;
    }
    table.row(u"  load", load);
}

// Tells three cases apart: no value means the question got no answer, an empty list means not
// running, and otherwise each window is named by its process, as in " process 812 (minimised)".
std::u16string runningSummary(const InstallationFacts& facts) {
    if (!facts.markedWindows) return u"unknown: the window system could not be asked";
    if (facts.markedWindows->empty()) return u"not running";
    std::u16string text = u"running, " + decimal(facts.markedWindows->size()) + u" marked window(s):";
    for (const MarkedWindow& window : *facts.markedWindows) {
        text += u" process " + decimal(window.processId) + (window.minimised ? u" (minimised)" : u" (not minimised)");
    }
    return text;
}

}  // namespace

std::u16string formatTable(const InstallationFacts& facts, const Diagnosis& diagnosis) {
    Table table;
    table.row(u"camsub-doctor", facts.doctorVersion);
    table.row(u"folder", facts.folder);
    table.line();

    std::u16string subprogram = imageSummary(facts.subprogram);
    if (!facts.subprogramVersion.empty()) subprogram += u", version " + facts.subprogramVersion;
    table.row(kSubprogramFile, subprogram);
    librarySection(table, facts, diagnosis);
    table.row(kMainApplicationFile,
              facts.mainApplication.present() ? u"present beside the subprogram" : u"missing beside the subprogram");
    table.row(u"main application", runningSummary(facts));

    // The blank line belongs to the findings, so without them only the one before the commands
    // remains.
    if (!diagnosis.findings.empty()) table.line();
    for (const Finding& finding : diagnosis.findings) {
        std::vector<std::u16string> asides;
        if (finding.occurrences > 1) asides.push_back(u"met " + decimal(finding.occurrences) + u" times");
        if (finding.commands != 0) {
            const std::u16string list = commandList(finding.commands);
            // The length counts characters, not commands: "3" takes the singular and "1, 3" the
            // plural. This holds as long as command numbers have a single digit.
            asides.push_back((list.size() == 1 ? u"stops command " : u"stops commands ") + list);
        }
        std::u16string text = finding.text;
        // All asides share one pair of brackets, as in " (met 3 times; stops commands 1, 3)"; with
        // none, no bracket is opened or closed.
        for (std::size_t i = 0; i < asides.size(); ++i) text += (i == 0 ? u" (" : u"; ") + asides[i];
        if (!asides.empty()) text += u")";
        table.row(severityName(finding.severity), text);
    }

    table.line();
    for (int c = kFirstCommand; c <= kLastCommand; ++c) {
        table.row(u"command " + decimal(static_cast<std::uint64_t>(c)) + u" " + std::u16string(commandTitle(c)),
                  diagnosis.stops(c) ? u"CANNOT WORK" : u"can work", kCommandWidth);
    }
    return table.take();
}

}  // namespace camsub::doctor
