#pragma once

// What the doctor found on the machine, gathered by the Win32 part and judged
// by diagnose(). Paths and messages are UTF-16; DLL and export names are the
// image's own bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doctor/closure.h"
#include "pe/pe_image.h"

namespace camsub::doctor {

// One file the installation needs, where it was looked for and what it is.
struct ExaminedFile {
    std::u16string path;
    pe::PeReadResult pe{pe::PeDefect::Missing, {}};

    bool present() const { return pe.defect != pe::PeDefect::Missing; }
};

enum class LoadCheck {
    NotRequested,
    Loaded,
    Failed,
    SkippedOtherArchitecture,  // the doctor cannot load a library of the other bitness
    SkippedOtherFolder,        // the rule is exact only for the doctor's own folder
};

struct LoadFacts {
    LoadCheck check = LoadCheck::NotRequested;
    std::uint32_t errorCode = 0;
    std::u16string errorMessage;
};

struct MarkedWindow {
    std::uint32_t processId = 0;
    bool minimised = false;
};

struct InstallationFacts {
    std::u16string doctorVersion;
    std::uint16_t doctorMachine = 0;
    std::u16string folder;

    ExaminedFile subprogram;
    std::u16string subprogramVersion;  // empty when it has none

    ExaminedFile library;  // where the rule finds it, else where it was looked for first
    DllPlace libraryPlace = DllPlace::Missing;
    // Every module the loader would load for the library, [0] the library
    // itself; empty when the library is no image at all.
    Closure closure;
    LoadFacts load;

    ExaminedFile mainApplication;
    // Copies of the camera library or the main application in the current
    // directory or on PATH, in folders the subprogram never searches.
    std::vector<std::u16string> unusedCopies;
    // The top-level windows that carry the main application's marker;
    // nullopt when the window system could not be asked.
    std::optional<std::vector<MarkedWindow>> markedWindows;
};

}  // namespace camsub::doctor
