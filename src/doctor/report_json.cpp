/*
 * Writes the report inside out: each helper turns one part of the facts and the diagnosis into
 * finished JSON text, and formatJson splices these texts into the outermost object. Plain text is
 * quoted at the point where it enters, through jsonString, while raw() and array() take values
 * that are already JSON. Facts about modules and exports are joined to their verdicts by index
 * alone, so the two sides must keep the same order. An answer that is not known is written as
 * null, which keeps it apart from false and from an empty array.
 */
#include <algorithm>

#include "doctor/contract.h"
#include "doctor/report.h"
#include "doctor/report_words.h"
#include "pe/dll_names.h"
#include "text/json_string.h"

namespace camsub::doctor {
namespace {

// Keys in a fixed order, each value written as it comes.
class JsonObject {
public:
    // The value goes in unquoted, so it must be a finished JSON value. Whether a comma is needed
    // is told by text_ alone: raw(u"a", u"1") on a new object gives {"a":1 and a following
    // flag(u"b", true) adds ,"b":true. A key given twice is written twice.
    JsonObject& raw(std::u16string_view key, std::u16string_view value) {
        text_ += text_.empty() ? u"{" : u",";
        text_ += jsonString(key);
        text_ += u':';
        text_ += value;
        return *this;
    }
    JsonObject& string(std::u16string_view key, std::u16string_view value) { return raw(key, jsonString(value)); }
    JsonObject& flag(std::u16string_view key, bool value) { return raw(key, value ? u"true" : u"false"); }
    JsonObject& number(std::u16string_view key, std::uint64_t value) { return raw(key, decimal(value)); }
    // Supplies the closing brace, or both braces if no key was ever added. The text is moved out,
    // so this must be the last call on an object.
    std::u16string take() {
        text_ += text_.empty() ? u"{}" : u"}";
        return std::move(text_);
    }

private:
    std::u16string text_;
};

// Joins elements that are already JSON: the texts 1 and 2 become [1,2], and no elements give [].
// Strings have to pass through jsonString first.
std::u16string array(const std::vector<std::u16string>& values) {
    std::u16string text = u"[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += u',';
        text += values[i];
    }
    return text + u"]";
}

// The caller computes the value even when it is not present, so the argument has to be an
// expression that can be evaluated in both cases.
std::u16string nullable(bool present, std::u16string_view value) { return present ? jsonString(value) : u"null"; }

// Path, presence, and for a present file whether it is a PE image, why not,
// and its architecture.
JsonObject& image(JsonObject& object, const ExaminedFile& file) {
    // Validity and defect are separate questions: a file whose headers were read but which is not
    // complete is reported as a valid image with a defect. A missing file has no defect, only
    // present as false.
    const bool valid = file.pe.headersRead();
    const bool defect = file.present() && !file.pe.complete();
    object.string(u"path", file.path)
        .flag(u"present", file.present())
        .flag(u"validImage", valid)
        .raw(u"defect", nullable(defect, describeDefect(file.pe.defect)))
        .raw(u"architecture", nullable(valid, pe::architectureName(file.pe.image.machine)));
    // Handing back the caller's object lets each caller add its own keys after the five shared
    // ones.
    return object;
}

// An empty version string means that none is known and becomes null, not "".
std::u16string subprogram(const InstallationFacts& facts) {
    JsonObject object;
    image(object, facts.subprogram)
        .raw(u"version", nullable(!facts.subprogramVersion.empty(), facts.subprogramVersion));
    return object.take();
}

// Three states are kept: an empty optional gives null, so scripts can tell "not determined" from a
// plain false.
std::u16string optionalFlag(std::optional<bool> value) { return value ? (*value ? u"true" : u"false") : u"null"; }

// Each module of the closure once: where the loader finds it, what it is, who needs it.
std::u16string modules(const InstallationFacts& facts, const Diagnosis& diagnosis) {
    const std::vector<ClosureModule>& modules = facts.closure.modules;
    std::vector<std::u16string> entries;
    // Entry 0 is the library itself, which library() describes, so the list starts at 1. An empty
    // closure gives an empty array.
    for (std::size_t i = 1; i < modules.size(); ++i) {
        const ClosureModule& module = modules[i];
        // The verdict is found by the module's index in the closure; reordering or filtering one
        // of the two vectors alone would attach verdicts to the wrong modules.
        const ModuleVerdict& verdict = diagnosis.modules[i];
        std::vector<std::u16string> importers;
        // Importers are indexes into the same vector, not names, and index 0 stands for the
        // library.
        for (std::size_t importer : module.importers)
            importers.push_back(jsonString(pe::widenBytes(modules[importer].name)));
        // The architecture is written only where validImage is true. value_or(false) treats an
        // undetermined verdict like a negative one here, although validImage itself still shows
        // null for it.
        entries.push_back(JsonObject()
                              .string(u"name", pe::widenBytes(module.name))
                              .raw(u"path", nullable(!module.path.empty(), module.path))
                              .string(u"where", placeName(module.place))
                              .flag(u"found", verdict.found)
                              .raw(u"validImage", optionalFlag(verdict.validImage))
                              .raw(u"architecture",
                                   nullable(verdict.validImage.value_or(false), pe::architectureName(module.machine)))
                              .raw(u"matchesSubprogram", optionalFlag(verdict.matchesSubprogram))
                              .flag(u"delayLoaded", module.delayLoaded)
                              .raw(u"importedBy", array(importers))
                              .take());
    }
    return array(entries);
}

std::u16string library(const InstallationFacts& facts, const Diagnosis& diagnosis) {
    const ExaminedFile& file = facts.library;
    std::vector<std::u16string> imports;
    // The closure can be empty, and entry 0 may be read only when it is not.
    if (!facts.closure.modules.empty()) {
        // Only the direct imports are listed here, in brief; the same modules appear again, with
        // full details, in the list that modules() builds.
        for (std::size_t child : facts.closure.modules[0].children) {
            const ClosureModule& module = facts.closure.modules[child];
            imports.push_back(JsonObject()
                                  .string(u"name", pe::widenBytes(module.name))
                                  .flag(u"found", diagnosis.modules[child].found)
                                  .string(u"where", placeName(module.place))
                                  .take());
        }
    }
    std::vector<std::u16string> exports;
    // exportsPresent runs parallel to kCameraExports. Each wanted export gets an entry even when
    // its presence is unknown, which shows as null.
    for (std::size_t i = 0; i < kCameraExports.size(); ++i) {
        const CameraExport& wanted = kCameraExports[i];
        exports.push_back(JsonObject()
                              .string(u"name", pe::widenBytes(wanted.name))
                              .raw(u"present", optionalFlag(diagnosis.exportsPresent[i]))
                              .number(u"command", static_cast<std::uint64_t>(wanted.command))
                              .string(u"whenMissing", wanted.whenMissing)
                              .take());
    }
    // The error code and message mean something only after a failed load; for every other result
    // both are null, so a code of 0 is not mistaken for an outcome.
    const bool failed = facts.load.check == LoadCheck::Failed;
    const std::u16string load = JsonObject()
                                    .string(u"result", loadCheckName(facts.load.check))
                                    .raw(u"errorCode", failed ? decimal(facts.load.errorCode) : u"null")
                                    .raw(u"errorMessage", nullable(failed, facts.load.errorMessage))
                                    .take();

    // Without readable headers the imports are unknown, so imports and modules become null; an
    // empty array is left to mean a library that was read and has none. The exports and the load
    // result are written either way.
    const bool valid = file.pe.headersRead();
    JsonObject object;
    image(object, file)
        .raw(u"foundIn", nullable(file.present(), placeName(facts.libraryPlace)))
        .raw(u"matchesSubprogram", optionalFlag(diagnosis.libraryMatchesSubprogram))
        .raw(u"imports", valid ? array(imports) : u"null")
        .raw(u"modules", valid ? modules(facts, diagnosis) : u"null")
        .raw(u"exports", array(exports))
        .raw(u"load", load);
    return object.take();
}

// runningWindows is null when markedWindows holds no value, and [] when it holds a list without
// windows; only the second says that none was found.
std::u16string mainApplication(const InstallationFacts& facts) {
    std::u16string running = u"null";
    if (facts.markedWindows) {
        std::vector<std::u16string> windows;
        for (const MarkedWindow& window : *facts.markedWindows) {
            windows.push_back(
                JsonObject().number(u"processId", window.processId).flag(u"minimised", window.minimised).take());
        }
        running = array(windows);
    }
    JsonObject object;
    image(object, facts.mainApplication).raw(u"runningWindows", running);
    return object.take();
}

std::u16string findings(const Diagnosis& diagnosis) {
    std::vector<std::u16string> entries;
    for (const Finding& finding : diagnosis.findings) {
        std::vector<std::u16string> commands;
        // Bit c of the mask stands for command c: a mask of 6 has bits 1 and 2 set and gives [1,2]
        // if both numbers lie within the range. Bits outside the range are ignored, and a mask of
        // 0 gives [].
        for (int c = kFirstCommand; c <= kLastCommand; ++c) {
            if ((finding.commands & (1u << c)) != 0) commands.push_back(decimal(static_cast<std::uint64_t>(c)));
        }
        entries.push_back(JsonObject()
                              .string(u"id", pe::widenBytes(finding.id))
                              .string(u"severity", severityName(finding.severity))
                              .raw(u"stopsCommands", array(commands))
                              .string(u"text", finding.text)
                              .number(u"occurrences", finding.occurrences)
                              .take());
    }
    return array(entries);
}

// Lists the whole range of commands, including those that can work, so a script need not derive
// the working ones from the findings.
std::u16string commands(const Diagnosis& diagnosis) {
    std::vector<std::u16string> entries;
    for (int c = kFirstCommand; c <= kLastCommand; ++c) {
        entries.push_back(JsonObject()
                              .number(u"command", static_cast<std::uint64_t>(c))
                              .string(u"title", commandTitle(c))
                              .flag(u"canWork", !diagnosis.stops(c))
                              .take());
    }
    return array(entries);
}

}  // namespace

// The nested parts are added with raw() because they are finished JSON; string() would turn each
// into one quoted text. The exit code must not be negative, since the cast to an unsigned type
// would make a huge number of it.
std::u16string formatJson(const InstallationFacts& facts, const Diagnosis& diagnosis) {
    std::vector<std::u16string> unused;
    for (const std::u16string& copy : facts.unusedCopies) unused.push_back(jsonString(copy));
    return JsonObject()
               .string(u"doctorVersion", facts.doctorVersion)
               .string(u"folder", facts.folder)
               .raw(u"subprogram", subprogram(facts))
               .raw(u"cameraLibrary", library(facts, diagnosis))
               .raw(u"mainApplication", mainApplication(facts))
               .raw(u"unusedCopies", array(unused))
               .raw(u"findings", findings(diagnosis))
               .raw(u"commands", commands(diagnosis))
               .number(u"exitCode", static_cast<std::uint64_t>(diagnosis.exitCode()))
               .take() +
           u"\n";
}

}  // namespace camsub::doctor
