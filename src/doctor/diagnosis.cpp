#include "doctor/diagnosis.h"

#include <algorithm>

#include "doctor/contract.h"
#include "doctor/dll_names.h"
#include "doctor/report_words.h"

namespace camsub::doctor {
namespace {

constexpr std::uint32_t command(int c) { return 1u << c; }
constexpr std::uint32_t commandsWhere(bool (*chosen)(int)) {
    std::uint32_t commands = 0;
    for (int c = kFirstCommand; c <= kLastCommand; ++c) {
        if (chosen(c)) commands |= command(c);
    }
    return commands;
}
constexpr std::uint32_t kCameraCommands = commandsWhere(usesCameraLibrary);
constexpr std::uint32_t kAllCommands = commandsWhere([](int) { return true; });

std::u16string besideTheSubprogram() { return u"beside " + std::u16string(kSubprogramFile); }

std::u16string runtimeHint() {
    return u": it is part of Microsoft's C/C++ run-time; install the redistributable of the library's architecture, "
           u"or copy the DLL " +
           besideTheSubprogram();
}

std::u16string bitness(std::uint16_t machine) {
    const bool wide = machine == kMachineAmd64 || machine == kMachineArm64;
    const bool narrow = machine == kMachineI386 || machine == kMachineArm;
    return architectureName(machine) + (wide ? u" (64-bit)" : narrow ? u" (32-bit)" : u"");
}

bool isExportDefect(PeDefect defect) {
    return defect == PeDefect::ExportDirectoryOutsideFile || defect == PeDefect::ExportNameTableOutsideFile ||
           defect == PeDefect::ExportNameOutsideFile || defect == PeDefect::ExportNameUnterminated;
}

class Judge {
public:
    explicit Judge(const InstallationFacts& facts) : facts_(facts) {}

    Diagnosis run() {
        subprogram();
        library();
        mainApplication();
        unusedCopies();
        runningMainApplication();
        return std::move(diagnosis_);
    }

private:
    void add(std::string_view id, Severity severity, std::uint32_t commands, std::u16string text) {
        diagnosis_.findings.push_back({id, severity, severity == Severity::Stop ? commands : 0, std::move(text)});
    }

    void subprogram() {
        const ExaminedFile& file = facts_.subprogram;
        if (!file.present) {
            add("subprogram-missing", Severity::Stop, kAllCommands,
                std::u16string(kSubprogramFile) + u" is not in " + facts_.folder);
        } else if (!file.pe.headersRead()) {
            add("subprogram-not-pe", Severity::Stop, kAllCommands,
                std::u16string(kSubprogramFile) + u" is not a Windows program: " +
                    std::u16string(describeDefect(file.pe.defect)));
        }
    }

    void library() {
        const ExaminedFile& file = facts_.library;
        const std::u16string name(kCameraLibraryFile);
        if (!file.present) {
            add("library-missing", Severity::Stop, kCameraCommands,
                name + u" is neither in " + facts_.folder +
                    u" nor in the system folder, the only places " + std::u16string(kSubprogramFile) +
                    u" loads it from: install it " + besideTheSubprogram());
            load();
            return;
        }
        if (facts_.libraryPlace == DllPlace::SystemFolder) {
            add("library-in-system-folder", Severity::Note, 0,
                name + u" is not in " + facts_.folder + u"; the copy in the system folder is used: " + file.path);
        }
        if (!file.pe.headersRead()) {
            add("library-not-pe", Severity::Stop, kCameraCommands,
                file.path + u" is not a Windows DLL: " + std::u16string(describeDefect(file.pe.defect)));
            load();
            return;
        }
        if (!file.pe.complete()) {
            const bool exportsOnly = isExportDefect(file.pe.defect);
            add(exportsOnly ? "library-exports-unreadable" : "library-damaged",
                exportsOnly ? Severity::Warning : Severity::Stop, kCameraCommands,
                file.path + u" is damaged: " + std::u16string(describeDefect(file.pe.defect)));
        }
        // The imports of a library of the other bitness do not matter: it
        // cannot be loaded at all, and the right build may need others.
        if (architecture()) imports();
        if (file.pe.complete()) exports();
        load();
    }

    // False when the library's architecture is not the subprogram's.
    bool architecture() {
        const ExaminedFile& subprogram = facts_.subprogram;
        if (!subprogram.present || !subprogram.pe.headersRead()) return true;
        const std::uint16_t wanted = subprogram.pe.image.machine;
        const std::uint16_t actual = facts_.library.pe.image.machine;
        if (wanted == actual) return true;
        add("architecture-mismatch", Severity::Stop, kCameraCommands,
            std::u16string(kCameraLibraryFile) + u" is " + bitness(actual) + u" but " +
                std::u16string(kSubprogramFile) + u" is " + bitness(wanted) + u": install the " +
                architectureName(wanted) + u" build of " + std::u16string(kCameraLibraryFile) + u", or use the " +
                architectureName(actual) + u" build of " + std::u16string(kSubprogramFile));
        return false;
    }

    void imports() {
        for (const ImportFacts& dll : facts_.imports) {
            const std::u16string name = widenBytes(dll.name);
            switch (dll.place) {
                case DllPlace::Folder:
                case DllPlace::SystemFolder:
                case DllPlace::ApiSet: break;
                case DllPlace::Missing: {
                    std::u16string text = std::u16string(kCameraLibraryFile) + u" needs " + name +
                                          u", which is neither in " + facts_.folder + u" nor in the system folder";
                    text += isRedistributableRuntime(dll.name) ? runtimeHint() : u": copy it " + besideTheSubprogram();
                    add("import-missing", Severity::Stop, kCameraCommands, std::move(text));
                    break;
                }
                case DllPlace::ApiSetUnknown:
                    add("api-set-unknown", Severity::Stop, kCameraCommands,
                        std::u16string(kCameraLibraryFile) + u" needs the API set " + name +
                            u", which this system does not provide" +
                            (isRedistributableRuntime(dll.name) ? runtimeHint() : std::u16string()));
                    break;
                case DllPlace::ApiSetUnverified:
                    add("api-set-unverified", Severity::Warning, 0,
                        std::u16string(kCameraLibraryFile) + u" needs the API set " + name +
                            u"; this system cannot be asked whether it provides it (--load tries)");
                    break;
            }
        }
    }

    void exports() {
        const std::vector<std::string>& found = facts_.library.pe.image.foundExports;
        for (const CameraExport& wanted : kCameraExports) {
            if (std::find(found.begin(), found.end(), wanted.name) != found.end()) continue;
            add("export-missing", Severity::Warning, 0,
                std::u16string(kCameraLibraryFile) + u" has no export " + widenBytes(wanted.name) + u": " +
                    std::u16string(wanted.whenMissing));
        }
    }

    void load() {
        const LoadFacts& load = facts_.load;
        switch (load.check) {
            case LoadCheck::NotRequested:
            case LoadCheck::Loaded: break;
            case LoadCheck::Failed: {
                std::u16string text =
                    std::u16string(kCameraLibraryFile) + u" could not be loaded: error " + decimal(load.errorCode);
                if (!load.errorMessage.empty()) text += u", " + load.errorMessage;
                add("load-failed", Severity::Stop, kCameraCommands, std::move(text));
                break;
            }
            case LoadCheck::SkippedOtherArchitecture:
                add("load-skipped", Severity::Note, 0,
                    u"--load: this doctor is " + bitness(facts_.doctorMachine) +
                        u" and cannot load a library that is " + bitness(facts_.library.pe.image.machine) +
                        u"; run the doctor of that architecture");
                break;
            case LoadCheck::SkippedOtherFolder:
                add("load-skipped", Severity::Note, 0,
                    u"--load loads the library exactly as " + std::u16string(kSubprogramFile) +
                        u" does only from the doctor's own folder: run the camsub-doctor.exe that lies " +
                        besideTheSubprogram());
                break;
        }
    }

    void mainApplication() {
        const ExaminedFile& file = facts_.mainApplication;
        const std::u16string name(kMainApplicationFile);
        if (!file.present) {
            add("main-application-missing", Severity::Stop, command(CAMSUB_COMMAND_RESTART_MAIN_APPLICATION),
                name + u" is not beside " + std::u16string(kSubprogramFile) + u" in " + facts_.folder +
                    u": command 4 starts it only from there");
        } else if (!file.pe.headersRead()) {
            add("main-application-not-pe", Severity::Stop, command(CAMSUB_COMMAND_RESTART_MAIN_APPLICATION),
                file.path + u" is not a Windows program: " + std::u16string(describeDefect(file.pe.defect)));
        }
    }

    void unusedCopies() {
        for (const std::u16string& copy : facts_.unusedCopies) {
            add("unused-copy", Severity::Warning, 0,
                copy + u" is never used: " + std::u16string(kSubprogramFile) +
                    u" looks only in its own folder and the system folder, never in the current directory or on PATH");
        }
    }

    void runningMainApplication() {
        if (!facts_.markedWindows) {
            add("window-system-unavailable", Severity::Note, 0, u"the window system could not be asked");
            return;
        }
        const std::size_t count = facts_.markedWindows->size();
        if (count == 0) {
            add("main-application-not-running", Severity::Note, 0,
                u"no main application is running: command 3 has nothing to close, command 4 only starts it");
        } else if (count > 1) {
            add("main-application-several", Severity::Warning, 0,
                decimal(count) +
                    u" main application windows are open: commands 3 and 4 close only the first one the system "
                    u"presents");
        }
    }

    const InstallationFacts& facts_;
    Diagnosis diagnosis_;
};

}  // namespace

bool Diagnosis::stops(int c) const {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const Finding& f) { return (f.commands & command(c)) != 0; });
}

int Diagnosis::exitCode() const {
    for (int c = kFirstCommand; c <= kLastCommand; ++c) {
        if (stops(c)) return 1;
    }
    return 0;
}

Diagnosis diagnose(const InstallationFacts& facts) { return Judge(facts).run(); }

std::u16string_view describeDefect(PeDefect defect) {
    switch (defect) {
        case PeDefect::None: return u"no defect";
        case PeDefect::Unreadable: return u"the file could not be read";
        case PeDefect::NoDosHeader: return u"the file is too short for an executable header";
        case PeDefect::NoMzSignature: return u"it does not start with the MZ signature of an executable";
        case PeDefect::NtHeadersOutsideFile: return u"its PE header lies outside the file";
        case PeDefect::NoPeSignature: return u"the PE signature is missing";
        case PeDefect::OptionalHeaderTruncated: return u"its optional header is cut short";
        case PeDefect::UnknownOptionalHeaderMagic: return u"its optional header is neither PE32 nor PE32+";
        case PeDefect::SectionTableOutsideFile: return u"its section table runs past the end of the file";
        case PeDefect::ImportDirectoryOutsideFile: return u"its import directory lies outside the file";
        case PeDefect::ImportNameOutsideFile: return u"an imported DLL's name lies outside the file";
        case PeDefect::ImportNameUnterminated: return u"an imported DLL's name has no end";
        case PeDefect::TooManyImports: return u"its import directory is implausibly long";
        case PeDefect::ExportDirectoryOutsideFile: return u"its export directory lies outside the file";
        case PeDefect::ExportNameTableOutsideFile: return u"its export name table lies outside the file";
        case PeDefect::ExportNameOutsideFile: return u"an export's name lies outside the file";
        case PeDefect::ExportNameUnterminated: return u"an export's name runs to the end of its section";
    }
    return u"unknown defect";
}

}  // namespace camsub::doctor
