#pragma once

// The judgement over what was found: each finding, how grave it is, and which
// of the subprogram's commands it stops.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doctor/installation_facts.h"

namespace camsub::doctor {

enum class Severity {
    Note,     // worth knowing, stops nothing
    Warning,  // the command still works, maybe not as hoped
    Stop,     // the commands named cannot work
};

struct Finding {
    std::string_view id;  // stable, for scripts reading the JSON
    Severity severity = Severity::Note;
    std::uint32_t commands = 0;  // bit 1 << c for each command c it stops
    std::u16string text;
    std::size_t occurrences = 1;  // how often it was met
};

// What the diagnosis decided about one module of the library's closure.
struct ModuleVerdict {
    bool found = false;                     // a file the loader finds, or an API set the system resolves
    std::optional<bool> validImage;         // for a file found
    std::optional<bool> matchesSubprogram;  // for a valid image
};

struct Diagnosis {
    std::vector<Finding> findings;
    // Null when the library or the subprogram is no image to compare.
    std::optional<bool> libraryMatchesSubprogram;
    // For each of the camera library's exports, in their order; null when
    // its export table could not be read.
    std::vector<std::optional<bool>> exportsPresent;
    std::vector<ModuleVerdict> modules;  // for each module of the closure

    bool stops(int command) const;
    // 0 when every command can work, 1 when a finding stops one.
    int exitCode() const;
};

Diagnosis diagnose(const InstallationFacts& facts);

// One line on what is wrong with an image, e.g. "the PE signature is missing".
std::u16string_view describeDefect(pe::PeDefect defect);

}  // namespace camsub::doctor
