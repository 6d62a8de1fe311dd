/*
 * Turns the facts gathered about an installation into findings, each with an id, a severity and
 * the commands it stops, and into verdicts on the library, its exports and its closure.
 * Judge::run() goes through the checks in a fixed order, and they report through add(), which
 * merges repeats. verdicts() fills tables that the library checks later read by index, so it has
 * to come before them. The closure arrives already walked, and this code only puts its result into
 * words and weighs it. Diagnosis::stops() and exitCode() then answer from the command masks in the
 * findings alone.
 */
#include "doctor/diagnosis.h"

#include <algorithm>
#include <map>

#include "doctor/contract.h"
#include "doctor/remedy.h"
#include "doctor/report_words.h"
#include "pe/dll_names.h"

namespace camsub::doctor {
namespace {

// Commands are kept as a bit set, with bit c standing for command c: command(4) is 1u << 4, or 16.
// The number must lie between 0 and 31, since shifting a 32-bit value further is undefined.
constexpr std::uint32_t command(int c) { return 1u << c; }
// Tries the contract's command numbers, both ends included, and collects those the predicate
// accepts: one that accepts 1 and 3 gives 2 | 8 = 10. A plain function pointer is enough for both
// a named function and a lambda without captures, and lets the masks below be built at compile
// time.
constexpr std::uint32_t commandsWhere(bool (*chosen)(int)) {
    std::uint32_t commands = 0;
    for (int c = kFirstCommand; c <= kLastCommand; ++c) {
        if (chosen(c)) commands |= command(c);
    }
    return commands;
}
// The mask for faults that hit just the commands needing the camera library. A finding with this
// mask leaves the other commands usable, which stops() reports one by one.
constexpr std::uint32_t kCameraCommands = commandsWhere(usesCameraLibrary);
constexpr std::uint32_t kAllCommands = commandsWhere([](int) { return true; });

std::u16string besideTheSubprogram() { return u"beside " + std::u16string(kSubprogramFile); }

// A machine that is none of these four gets its architecture name with no bit width, rather than a
// guessed one.
std::u16string bitness(std::uint16_t machine) {
    const bool wide = machine == pe::kMachineAmd64 || machine == pe::kMachineArm64;
    const bool narrow = machine == pe::kMachineI386 || machine == pe::kMachineArm;
    return pe::architectureName(machine) + (wide ? u" (64-bit)" : narrow ? u" (32-bit)" : u"");
}

// "DLL!Function" or "DLL!#12".
std::u16string functionName(const ClosureModule& module, const pe::ImportedFunction& function) {
    std::u16string text = pe::widenBytes(module.name);
    text += function.byOrdinal() ? u"!#" : u"!";
    text += function.byOrdinal() ? decimal(function.ordinal) : pe::widenBytes(function.name);
    return text;
}

// Damage confined to the export table. library() reports it as a warning instead of a stop,
// because a DLL with unreadable exports may still load; what is lost is the check of its exports.
bool isExportDefect(pe::PeDefect defect) {
    return defect == pe::PeDefect::ExportDirectoryOutsideFile || defect == pe::PeDefect::ExportNameTableOutsideFile ||
           defect == pe::PeDefect::ExportNameOutsideFile || defect == pe::PeDefect::ExportNameUnterminated;
}

// What the loader checks as it maps a module and binds its imports: a module
// with such damage is refused. Damage elsewhere (exports, delay imports, tables
// past this reader's caps) leaves the module loading, perhaps.
bool loaderRefuses(pe::PeDefect defect) {
    // Header defects are not listed because closureModule() asks this only after the image has
    // passed as valid, so they have already been reported as module-not-pe.
    return defect == pe::PeDefect::SectionDataOutsideFile || defect == pe::PeDefect::ImportDirectoryOutsideFile ||
           defect == pe::PeDefect::ImportNameOutsideFile || defect == pe::PeDefect::ImportNameUnterminated ||
           defect == pe::PeDefect::ImportedFunctionsOutsideFile;
}

// Serves for a single run: run() moves the diagnosis out at the end, while seen_ still holds
// indexes into it. The facts are held by reference and must outlive the object.
class Judge {
public:
    explicit Judge(const InstallationFacts& facts) : facts_(facts) {}

    // The order here is the order of the findings. verdicts() must precede library(): exports()
    // and closureModule() index the vectors it fills, and architecture() would take an unset match
    // for agreement and walk on into the closure of a library of the wrong architecture.
    Diagnosis run() {
        searchableFolder();
        subprogram();
        verdicts();
        library();
        mainApplication();
        unusedCopies();
        runningMainApplication();
        return std::move(diagnosis_);
    }

private:
    // A finding met again is counted, not repeated: a crafted table can
    // import the same missing function thousands of times.
    void add(std::string_view id, Severity severity, std::uint32_t commands, std::u16string text) {
        // The index stored for a new key is the present size of the list, which is the place the
        // push below gives the finding. The text is copied into the key, so it can still be moved
        // into the finding afterwards. Severity and commands are not part of the key: a repeat
        // keeps those of the first.
        const auto [seen, first] = seen_.try_emplace({id, text}, diagnosis_.findings.size());
        if (!first) {
            ++diagnosis_.findings[seen->second].occurrences;
            return;
        }
        // Only a stop keeps its command mask. Callers may pass a mask with a severity chosen at
        // run time, as library() does for damaged exports, and a warning still ends up with 0.
        // stops() relies on this, since it looks at masks and not at severities.
        diagnosis_.findings.push_back({id, severity, severity == Severity::Stop ? commands : 0, std::move(text)});
    }

    // The system searches for a DLL named without a path through a list of
    // folders separated by ';': a folder whose own path holds one is never
    // searched, so nothing beside the subprogram is found, the library included.
    void searchableFolder() {
        if (facts_.folder.find(u';') == std::u16string::npos) return;
        add("folder-not-searchable", Severity::Stop, kCameraCommands,
            u"the path of " + facts_.folder +
                u" contains ';', which the system's DLL search takes for the end of a folder: no DLL is loaded from "
                u"this folder, " +
                std::u16string(kCameraLibraryFile) + u" included: install into a folder whose path has no ';'");
    }

    void subprogram() {
        const ExaminedFile& file = facts_.subprogram;
        // Without a program that can run, no command works, so both branches stop all of them,
        // including those that never touch the camera library.
        if (!file.present()) {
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
        if (!file.present()) {
            add("library-missing", Severity::Stop, kCameraCommands,
                name + u" is neither in " + facts_.folder + u" nor in the system folder, the only places " +
                    std::u16string(kSubprogramFile) + u" loads it from: install it " + besideTheSubprogram());
            // The outcome of a requested load is reported even though there is no file to examine.
            // The checks after this need an image, hence the return.
            load();
            return;
        }
        // Being found in the system folder is worth a note but is no fault: the examination goes
        // on with that copy, and later messages quote its path.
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
        // The headers are readable here, but something behind them is not. There is no return: the
        // architecture is still known, and the closure is judged as far as the walk could read it.
        if (!file.pe.complete()) {
            const bool exportsOnly = isExportDefect(file.pe.defect);
            add(exportsOnly ? "library-exports-unreadable" : "library-damaged",
                exportsOnly ? Severity::Warning : Severity::Stop, kCameraCommands,
                file.path + u" is damaged: " + std::u16string(describeDefect(file.pe.defect)));
        }
        // The imports of a library of the other bitness do not matter: it
        // cannot be loaded at all, and the right build may need others.
        if (architecture()) closure();
        // Runs even when the architecture is wrong, since the export table can be read regardless
        // of whether the library could be loaded.
        exports();
        load();
    }

    // Records what is known, leaving a value unset where it cannot be known, so that "no" and "not
    // checked" stay apart. The two vectors run parallel to kCameraExports and to the closure's
    // modules, and the later checks depend on that.
    void verdicts() {
        const ExaminedFile& library = facts_.library;
        const ExaminedFile& subprogram = facts_.subprogram;
        // Machines can be compared only when both headers were read. Otherwise the match stays
        // unset, and the missing or unreadable file has a finding of its own.
        if (library.pe.headersRead() && subprogram.pe.headersRead()) {
            diagnosis_.libraryMatchesSubprogram = library.pe.image.machine == subprogram.pe.image.machine;
        }
        for (const CameraExport& wanted : kCameraExports) {
            // An entry is pushed even when the exports cannot be trusted to be whole, because
            // exports() looks it up by position. Unset then means that the table was not read
            // completely, not that the export is absent.
            diagnosis_.exportsPresent.push_back(
                library.pe.complete() ? std::optional(library.pe.image.exports.byName(wanted.name) != nullptr)
                                      : std::nullopt);
        }
        // The verdict is added before anything can skip the module, so modules[i] here belongs to
        // modules[i] of the closure, with the library itself at 0.
        for (const ClosureModule& module : facts_.closure.modules) {
            ModuleVerdict& verdict = diagnosis_.modules.emplace_back();
            verdict.found = module.place == DllPlace::Folder || module.place == DllPlace::SystemFolder ||
                            module.place == DllPlace::KnownDll || module.place == DllPlace::SideBySide ||
                            module.place == DllPlace::ApiSet;
            // No path means no file was read, as for an API set or a missing DLL. validImage stays
            // unset, which closureModule() takes as nothing more to judge.
            if (module.path.empty()) continue;
            // The closure keeps a module's defect but not its image, so readability is derived
            // from the defect. The machine is compared only for a valid image; for others
            // matchesSubprogram stays unset and must not be dereferenced.
            verdict.validImage = pe::headersReadDespite(module.defect);
            if (*verdict.validImage) verdict.matchesSubprogram = module.machine == facts_.closure.machine;
        }
    }

    // False when the library's architecture is not the subprogram's.
    bool architecture() {
        // An unknown match counts as agreement, so no mismatch is claimed without evidence. Past
        // this line both headers have been read, which makes the two machine fields below
        // meaningful.
        if (diagnosis_.libraryMatchesSubprogram.value_or(true)) return true;
        const std::uint16_t wanted = facts_.subprogram.pe.image.machine;
        const std::uint16_t actual = facts_.library.pe.image.machine;
        add("architecture-mismatch", Severity::Stop, kCameraCommands,
            std::u16string(kCameraLibraryFile) + u" is " + bitness(actual) + u" but " +
                std::u16string(kSubprogramFile) + u" is " + bitness(wanted) + u": install the " +
                pe::architectureName(wanted) + u" build of " + std::u16string(kCameraLibraryFile) + u", or use the " +
                pe::architectureName(actual) + u" build of " + std::u16string(kSubprogramFile));
        return false;
    }

    // "ORVIZIL_CAM.dll needs a.dll, which needs b.dll", along the first importers.
    std::u16string chain(std::size_t index, std::u16string_view kind = {}) const {
        // Collects the way back to the library, then words it from the far end. If module 2
        // (b.dll) was first imported by 1 (a.dll), and that by 0, path is {2, 1, 0}. The climb
        // ends because a module's first importer was in the list before it and so has a lower
        // index.
        const std::vector<ClosureModule>& modules = facts_.closure.modules;
        std::vector<std::size_t> path{index};
        while (path.back() != 0) path.push_back(modules[path.back()].importers.front());
        std::u16string text = pe::widenBytes(modules[0].name);
        // The test comes before the decrement, so the body sees k from size - 2 down to 0. With
        // three entries, k = 1 writes " needs a.dll" and k = 0 writes ", which needs b.dll". For
        // the library itself the body never runs and the text is its name. The kind is put before
        // the last name only.
        for (std::size_t k = path.size() - 1; k-- > 0;) {
            text += k + 2 == path.size() ? u" needs " : u", which needs ";
            if (k == 0) text += kind;
            text += pe::widenBytes(modules[path[k]].name);
        }
        return text;
    }

    // A stop, or for a module needed only through delay-load imports a warning
    // that says when the fault strikes.
    void closureFault(std::string_view id, const ClosureModule& module, std::u16string text) {
        // The flag describes the module and not one import: a DLL reached both by a delay import
        // and by a chain of static ones is not delay-loaded, and its fault is a stop.
        if (module.delayLoaded) {
            add(id, Severity::Warning, 0,
                text + u"; the library loads, but fails when it first uses " + pe::widenBytes(module.name));
        } else {
            add(id, Severity::Stop, kCameraCommands, std::move(text));
        }
    }

    void closure() {
        const Closure& closure = facts_.closure;
        // Starts at 1 because library() has already judged module 0, with messages of its own.
        for (std::size_t index = 1; index < closure.modules.size(); ++index) closureModule(index);
        for (const MissingFunction& missing : closure.missingFunctions) missingFunction(missing);
        if (closure.cut) {
            add("closure-cut", Severity::Warning, 0,
                u"the library's dependencies go deeper than " + decimal(kMaxClosureDepth) + u" levels or past " +
                    decimal(kMaxClosureModules) + u" modules or " + decimal(kMaxClosureEntries) +
                    u" imported and exported functions; those further on are not checked (--load tries)");
        }
    }

    void closureModule(std::size_t index) {
        const Closure& closure = facts_.closure;
        const ClosureModule& module = closure.modules[index];
        const std::u16string name = pe::widenBytes(module.name);
        // Cases that return have no file whose image could be judged. Those that break go on to
        // the image checks below, including a run-time found in the side-by-side store, which can
        // get the warning here and a finding about its image as well.
        switch (module.place) {
            case DllPlace::Missing:
                closureFault(module.delayLoaded ? "delay-import-missing" : "import-missing", module,
                             chain(index) + u", which is neither in " + facts_.folder + u" nor in the system folder: " +
                                 remedy(module.name, DllFault::Missing, closure.machine));
                return;
            case DllPlace::ApiSetUnknown:
                closureFault("api-set-unknown", module,
                             chain(index, u"the API set ") + u", which this system does not provide" +
                                 (isCompilerRuntime(module.name)
                                      ? u": " + remedy(module.name, DllFault::Missing, closure.machine)
                                      : std::u16string()));
                return;
            case DllPlace::ApiSetUnverified:
                // Uses add() and not closureFault(): nothing is known to be wrong, so this stays a
                // warning even for a static import.
                add("api-set-unverified", Severity::Warning, 0,
                    chain(index, u"the API set ") +
                        u"; this system cannot be asked whether it provides it (--load tries)");
                return;
            case DllPlace::SideBySideUnverified:
                add("side-by-side-unverified", Severity::Warning, 0, sideBySideUnverified(index));
                return;
            case DllPlace::SideBySide:
                if (module.storeReason != StoreReason::RuntimeName) break;
                add("side-by-side-unnamed", Severity::Warning, 0,
                    module.path + u" (" + chain(index) + u") lies in the side-by-side store, but " +
                        noManifestNames(module) + withoutManifest() +
                        u": if the library does not load, ask its vendor for a build that embeds its manifest");
                break;
            case DllPlace::Folder:
            case DllPlace::SystemFolder:
            case DllPlace::KnownDll:
            case DllPlace::ApiSet: break;
        }
        // The checks run from the outside in: valid image, then architecture, then damage. The
        // first that fails is reported and ends the chain, since later ones would say little about
        // a file the loader cannot use anyway. matchesSubprogram is set whenever validImage is
        // true, so reading it in the second branch is sound.
        const ModuleVerdict& verdict = diagnosis_.modules[index];
        if (!verdict.validImage) return;
        if (!*verdict.validImage) {
            closureFault("module-not-pe", module,
                         module.path + u" is not a Windows DLL: " + std::u16string(describeDefect(module.defect)) +
                             u" (" + chain(index) + u")");
        } else if (!*verdict.matchesSubprogram) {
            closureFault("module-architecture-mismatch", module,
                         module.path + u" is " + bitness(module.machine) + u" but " + std::u16string(kSubprogramFile) +
                             u" is " + bitness(closure.machine) + u"; it is the " + name +
                             u" the loader finds first (" + chain(index) + u"): " +
                             remedy(module.name, DllFault::OtherArchitecture, closure.machine));
        } else if (loaderRefuses(module.defect)) {
            closureFault("module-damaged", module,
                         module.path + u" is damaged: " + std::u16string(describeDefect(module.defect)) +
                             u"; the loader refuses it (" + chain(index) + u"): " +
                             remedy(module.name, DllFault::Damaged, closure.machine));
        } else if (module.defect != pe::PeDefect::None) {
            // Same id as the branch above, but always a warning, even for a static import, because
            // this damage need not keep the module from loading. The closure walk does not judge
            // functions looked up in an incomplete image, which is why the text says they are not
            // all checked.
            add("module-damaged", Severity::Warning, 0,
                module.path + u" is damaged: " + std::u16string(describeDefect(module.defect)) +
                    u"; the functions imported from it are not all checked");
        }
    }

    std::u16string nameOf(std::size_t index) const { return pe::widenBytes(facts_.closure.modules[index].name); }

    std::u16string noManifestNames(const ClosureModule& module) const {
        // Names the first importer, the same module that chain() puts just before this one, so the
        // two parts of a message agree.
        return u"no manifest in force for " + nameOf(module.importers.front()) + u" names its assembly";
    }

    static std::u16string withoutManifest() {
        return u", without which the loader takes it from there only when the activation context in force names it, "
               u"which is unverified (--load tries)";
    }

    // A DLL that may come from a side-by-side assembly that is not found: never "missing".
    std::u16string sideBySideUnverified(std::size_t index) const {
        const ClosureModule& module = facts_.closure.modules[index];
        const std::u16string ifMissing =
            u"; if it is missing: " + remedy(module.name, DllFault::Missing, facts_.closure.machine);
        switch (module.storeReason) {
            case StoreReason::Manifest: {
                // The walk sets the assembly whenever it marks a module unverified for the reason
                // Manifest, so it can be dereferenced in this case and not in the others.
                const pe::AssemblyIdentity& assembly = *module.assembly;
                return chain(index) + u", which the manifest of " + nameOf(module.manifestOwner) +
                       u" takes from the side-by-side assembly " + pe::widenBytes(assembly.name) + u" " +
                       pe::widenBytes(assembly.version) +
                       (assembly.architecture.empty() ? u"" : u" (" + pe::widenBytes(assembly.architecture) + u")") +
                       u"; the side-by-side store holds no such file of that assembly, which is unverified (--load "
                       u"tries)" +
                       ifMissing;
            }
            case StoreReason::UnreadableManifest:
                // The owner may differ from the importer: a module without a manifest is loaded
                // under the one in force for the module that first needed it.
                return chain(index) + u", which is neither in " + facts_.folder +
                       u" nor in the system folder; the manifest of " + nameOf(module.manifestOwner) +
                       u" could not be read, and an assembly it names may hold it, which is unverified (--load tries)" +
                       ifMissing;
            case StoreReason::None:
            case StoreReason::RuntimeName: break;
        }
        std::u16string text = chain(index) +
                              u", which only the side-by-side store provides, by the manifest of the module that "
                              u"needs it; no version of it is found there, which is unverified (--load tries)" +
                              ifMissing;
        // The reason None shares the sentence above but not this addition, which holds only where
        // the DLL was recognized by its run-time name.
        if (module.storeReason == StoreReason::RuntimeName) {
            text += u"; " + noManifestNames(module);
        }
        return text;
    }

    void missingFunction(const MissingFunction& missing) {
        const std::vector<ClosureModule>& modules = facts_.closure.modules;
        const ClosureModule& provider = modules[missing.provider];
        const ClosureModule& lacking = modules[missing.lacking];
        std::u16string text =
            pe::widenBytes(modules[missing.importer].name) + u" imports " + functionName(provider, missing.function);
        if (missing.forwarderLoop) {
            text += u", whose forwarders never end";
        } else {
            // Both parts are compared because a forwarder can lead to another function of the same
            // DLL, where the module alone would look unchanged. A followed forwarder reads
            // "a.dll!F, forwarded to b.dll!G, which ... does not export"; without one, the middle
            // part and its commas drop out.
            if (missing.lacking != missing.provider || missing.lackingFunction != missing.function) {
                text += u", forwarded to " + functionName(lacking, missing.lackingFunction) + u",";
            }
            text += u" which " + lacking.path + u" does not export";
        }
        // The advice is chosen by the module where the lookup ended, not by the one the import
        // names: a forwarder may lead from a vendor's DLL into a system one, and it is the latter
        // that lacks the function.
        const bool system = lacking.place == DllPlace::KnownDll || lacking.place == DllPlace::SystemFolder;
        text += u": " + remedy(lacking.name, system ? DllFault::SystemFunctionMissing : DllFault::FunctionMissing,
                               facts_.closure.machine);
        // A delay import fails on the function's first use; a static import of
        // a delay-loaded module when that module is first loaded.
        const ClosureModule& importer = modules[missing.importer];
        // Either flag puts the failure off until after the library has loaded, so either makes
        // this a warning. The end of the text names what sets it off: the function itself for a
        // delay import, otherwise the importing module.
        if (missing.delayLoaded || importer.delayLoaded) {
            add("delay-function-missing", Severity::Warning, 0,
                text + u"; the library loads, but fails when it first uses " +
                    (missing.delayLoaded ? functionName(provider, missing.function) : pe::widenBytes(importer.name)));
        } else {
            add("function-missing", Severity::Stop, kCameraCommands, std::move(text));
        }
    }

    void exports() {
        for (std::size_t i = 0; i < kCameraExports.size(); ++i) {
            const CameraExport& wanted = kCameraExports[i];
            // An unset entry is skipped along with a present one: when the export table could not
            // be read whole, library() has reported that, and calling the export missing would be
            // a guess.
            if (diagnosis_.exportsPresent[i].value_or(true)) continue;
            add("export-missing", Severity::Warning, 0,
                std::u16string(kCameraLibraryFile) + u" has no export " + pe::widenBytes(wanted.name) + u": " +
                    std::u16string(wanted.whenMissing));
        }
    }

    void load() {
        const LoadFacts& load = facts_.load;
        // A check not asked for and a load that succeeded add nothing. The skipped cases are
        // notes, because they say something about this doctor or where it lies and not about the
        // installation.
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
        if (!file.present()) {
            // Only the restart command is stopped; the other commands do not need the main
            // application's file to be there.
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
        // An unset list means the windows could not be asked about, which differs from an empty
        // list, where they were asked and none was found. Exactly one window is the normal case
        // and gives no finding.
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
    // Findings are only ever appended, so the indexes kept below stay right. The ids in the keys
    // are views and must outlive the map, which the string literals passed to add() do.
    Diagnosis diagnosis_;
    // Each finding's index by its id and text.
    std::map<std::pair<std::string_view, std::u16string>, std::size_t> seen_;
};

}  // namespace

// No test of the severity is needed, since add() leaves a mask only on stops.
bool Diagnosis::stops(int c) const {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const Finding& f) { return (f.commands & command(c)) != 0; });
}

// Gives 1 as soon as one command is stopped. Warnings and notes alone give 0, as they carry no
// commands.
int Diagnosis::exitCode() const {
    for (int c = kFirstCommand; c <= kLastCommand; ++c) {
        if (stops(c)) return 1;
    }
    return 0;
}

Diagnosis diagnose(const InstallationFacts& facts) { return Judge(facts).run(); }

std::u16string_view describeDefect(pe::PeDefect defect) {
    // The phrases are clauses meant to follow "is damaged: " or "is not a Windows DLL: ", hence
    // the small initials and no full stop. They are literals, so the returned view stays valid.
    // Without a default case, a compiler can warn when a new defect is not worded here; such a
    // value would reach the fallback at the end.
    switch (defect) {
        case pe::PeDefect::None: return u"no defect";
        case pe::PeDefect::Missing: return u"there is no such file";
        case pe::PeDefect::Unreadable: return u"the file could not be read";
        case pe::PeDefect::NoDosHeader: return u"the file is too short for an executable header";
        case pe::PeDefect::NoMzSignature: return u"it does not start with the MZ signature of an executable";
        case pe::PeDefect::NtHeadersOutsideFile: return u"its PE header lies outside the file";
        case pe::PeDefect::NoPeSignature: return u"the PE signature is missing";
        case pe::PeDefect::OptionalHeaderTruncated: return u"its optional header is cut short";
        case pe::PeDefect::UnknownOptionalHeaderMagic: return u"its optional header is neither PE32 nor PE32+";
        case pe::PeDefect::SectionTableOutsideFile: return u"its section table runs past the end of the file";
        case pe::PeDefect::SectionDataOutsideFile:
            return u"its sections lie beyond the end of the file: the file is cut short";
        case pe::PeDefect::ImportDirectoryOutsideFile: return u"its import directory lies outside the file";
        case pe::PeDefect::ImportNameOutsideFile: return u"an imported DLL's name lies outside the file";
        case pe::PeDefect::ImportNameUnterminated: return u"an imported DLL's name has no end";
        case pe::PeDefect::TooManyImports: return u"its import directory is implausibly long";
        case pe::PeDefect::TooManyEntries: return u"its import and export tables hold more entries than any real image";
        case pe::PeDefect::ImportedFunctionsOutsideFile: return u"the functions it imports lie outside the file";
        case pe::PeDefect::DelayImportDirectoryOutsideFile: return u"its delay-import directory lies outside the file";
        case pe::PeDefect::ExportDirectoryOutsideFile: return u"its export directory lies outside the file";
        case pe::PeDefect::ExportNameTableOutsideFile: return u"its export name table lies outside the file";
        case pe::PeDefect::ExportNameOutsideFile: return u"an export's name lies outside the file";
        case pe::PeDefect::ExportNameUnterminated: return u"an export's name runs to the end of its section";
    }
    return u"unknown defect";
}

}  // namespace camsub::doctor
