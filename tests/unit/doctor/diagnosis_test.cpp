// Which findings a machine's facts give, how grave each is, and which
// commands they stop.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "doctor/diagnosis.h"
#include "installation_fixture.h"

namespace camsub::doctor::test {
namespace {

// Asks the diagnosis about commands 1 to 5 one at a time and keeps those it stops. Tests compare
// the whole set, so a command stopped by mistake fails them just as a command wrongly left running
// does.
std::set<int> stoppedCommands(const Diagnosis& diagnosis) {
    std::set<int> stopped;
    for (int c = 1; c <= 5; ++c) {
        if (diagnosis.stops(c)) stopped.insert(c);
    }
    return stopped;
}

// Gives the first finding with this id, or null when there is none. The pointer leads into
// diagnosis.findings, so the diagnosis must be a named local that outlives it; passing a temporary
// would leave it dangling.
const Finding* find(const Diagnosis& diagnosis, std::string_view id) {
    const auto it = std::find_if(diagnosis.findings.begin(), diagnosis.findings.end(),
                                 [&](const Finding& f) { return f.id == id; });
    return it == diagnosis.findings.end() ? nullptr : &*it;
}

// The baseline for the tests that change one fact: goodInstallation() gives a single note, stops
// no command and exits with 0. Whatever else a changed installation reports therefore comes from
// the change.
TEST(DiagnosisTest, AGoodInstallationStopsNothing) {
    const Diagnosis diagnosis = diagnose(goodInstallation());
    EXPECT_EQ(diagnosis.exitCode(), 0);
    EXPECT_TRUE(stoppedCommands(diagnosis).empty());
    // A main application that is not running is information, not a fault.
    ASSERT_EQ(diagnosis.findings.size(), 1u);
    // Reached only when there is exactly one finding: the ASSERT above returns from the test
    // otherwise, so the index cannot run past the end.
    EXPECT_EQ(diagnosis.findings[0].id, "main-application-not-running");
    EXPECT_EQ(diagnosis.findings[0].severity, Severity::Note);
}

// Takes a good installation, breaks one thing per case and compares the full set of stopped
// commands. The table shows three groups: a bad subprogram stops all five, a bad library or folder
// stops 1, 2 and 5, and a bad main application stops only 4.
TEST(DiagnosisTest, EachStoppingFindingStopsExactlyItsCommands) {
    struct Case {
        const char* id;
        std::function<void(InstallationFacts&)> breakIt;
        std::set<int> stopped;
        // A piece of the finding's text, not the whole of it, so wording around the piece may
        // change without breaking the case.
        std::u16string_view says;
    };
    // An id may appear in more than one case: library-damaged is given both for an import name
    // without an end and for tables with too many entries. A library whose export name table lies
    // outside the file is not in this table, because that is only a warning and is covered in
    // FindingsThatStopNothing.
    const std::vector<Case> cases{
        {"subprogram-missing",
         [](InstallationFacts& f) { f.subprogram.pe.defect = pe::PeDefect::Missing; },
         {1, 2, 3, 4, 5},
         u"orviZILCAMSub.exe is not in C:\\orviZIL"},
        {"subprogram-not-pe",
         [](InstallationFacts& f) { f.subprogram.pe.defect = pe::PeDefect::NoMzSignature; },
         {1, 2, 3, 4, 5},
         u"MZ signature"},
        {"library-missing",
         [](InstallationFacts& f) {
             f.library.pe.defect = pe::PeDefect::Missing;
             // The place is kept apart from the file's defect, so a library that is absent needs
             // both facts set to describe one consistent machine.
             f.libraryPlace = DllPlace::Missing;
         },
         {1, 2, 5},
         u"neither in C:\\orviZIL nor in the system folder"},
        {"library-not-pe",
         [](InstallationFacts& f) { f.library.pe.defect = pe::PeDefect::NoPeSignature; },
         {1, 2, 5},
         u"is not a Windows DLL: the PE signature is missing"},
        {"library-damaged",
         [](InstallationFacts& f) { f.library.pe.defect = pe::PeDefect::ImportNameUnterminated; },
         {1, 2, 5},
         u"an imported DLL's name has no end"},
        {"library-damaged",
         [](InstallationFacts& f) { f.library.pe.defect = pe::PeDefect::TooManyEntries; },
         {1, 2, 5},
         u"C:\\orviZIL\\ORVIZIL_CAM.dll is damaged: its import and export tables hold more entries than any real "
         u"image"},
        {"architecture-mismatch",
         [](InstallationFacts& f) { f.library.pe.image.machine = pe::kMachineI386; },
         {1, 2, 5},
         u"ORVIZIL_CAM.dll is x86 (32-bit) but orviZILCAMSub.exe is x64 (64-bit): install the x64 build of "
         u"ORVIZIL_CAM.dll, or use the x86 build of orviZILCAMSub.exe"},
        {"import-missing",
         [](InstallationFacts& f) { f.closure.modules[2] = closureModule("dependency.dll", DllPlace::Missing); },
         {1, 2, 5},
         u"needs dependency.dll, which is neither in C:\\orviZIL nor in the system folder: copy it beside"},
        {"api-set-unknown",
         [](InstallationFacts& f) {
             // Adds a module to the closure instead of replacing one, so the good modules stay and
             // the unknown API set is the only new trouble.
             addModule(f.closure, closureModule("api-ms-win-core-future-l1-1-0.dll", DllPlace::ApiSetUnknown));
         },
         {1, 2, 5},
         u"api-ms-win-core-future-l1-1-0.dll, which this system does not provide"},
        {"load-failed",
         [](InstallationFacts& f) {
             // The text joins the error number and the system's message with a comma: "error 126,
             // The specified module could not be found." With an empty message the comma goes too,
             // as ALoadThatFailsIsReportedWhateverTheFileCheckFound expects.
             f.load = {LoadCheck::Failed, 126, u"The specified module could not be found."};
         },
         {1, 2, 5},
         u"could not be loaded: error 126, The specified module could not be found."},
        {"folder-not-searchable",
         [](InstallationFacts& f) { f.folder = u"C:\\orviZIL;1"; },
         {1, 2, 5},
         u"the path of C:\\orviZIL;1 contains ';', which the system's DLL search takes for the end of a folder: no "
         u"DLL is loaded from this folder, ORVIZIL_CAM.dll included: install into a folder whose path has no ';'"},
        {"main-application-missing",
         [](InstallationFacts& f) { f.mainApplication.pe.defect = pe::PeDefect::Missing; },
         {4},
         u"orviZIL.exe is not beside orviZILCAMSub.exe in C:\\orviZIL"},
        {"main-application-not-pe",
         [](InstallationFacts& f) { f.mainApplication.pe.defect = pe::PeDefect::NoDosHeader; },
         {4},
         u"is not a Windows program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Fresh facts for each case, so that one break never carries over into the next.
        InstallationFacts facts = goodInstallation();
        c.breakIt(facts);
        const Diagnosis diagnosis = diagnose(facts);
        const Finding* finding = find(diagnosis, c.id);
        // ASSERT and not EXPECT, because the lines below dereference the pointer. A failure here
        // also ends the test, and the cases after it do not run.
        ASSERT_NE(finding, nullptr);
        EXPECT_EQ(finding->severity, Severity::Stop);
        EXPECT_TRUE(contains(finding->text, c.says)) << testing::PrintToString(finding->text);
        // Equality, not inclusion: the installation's other findings, such as the note that the
        // main application is not running, must add no command of their own.
        EXPECT_EQ(stoppedCommands(diagnosis), c.stopped);
        EXPECT_EQ(diagnosis.exitCode(), 1);
    }
}

// Removes one export at a time from the good library. The library still loads and the commands
// still run with less to report, so the finding is a warning and the exit code stays 0; the text
// must name the command affected and what it leaves out.
TEST(DiagnosisTest, EachMissingExportIsAWarningThatSaysWhatTheCommandDoes) {
    struct Case {
        std::string name;
        std::u16string_view says;
    };
    const std::vector<Case> cases{
        {"ORVI_IsUSB30", u"no export ORVI_IsUSB30: command 1 leaves IsUSB30 unwritten and still succeeds"},
        {"ORVI_GetPType", u"no export ORVI_GetPType: command 1 leaves PType unwritten"},
        {"ORVI_IsCameraReady", u"no export ORVI_IsCameraReady: command 2 makes no readiness call"},
        {"ORVI_GetDeviceNum", u"no export ORVI_GetDeviceNum: command 5 does not wait for the count"},
        {"ORVI_GetDeviceList", u"no export ORVI_GetDeviceList: command 5 has no list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationFacts facts = goodInstallation();
        // Drops just the entry with this name and leaves the rest of the export table alone, which
        // is why exactly one export-missing finding is expected further down.
        std::erase_if(facts.library.pe.image.exports.names, [&](const auto& entry) { return entry.first == c.name; });
        const Diagnosis diagnosis = diagnose(facts);
        const Finding* finding = find(diagnosis, "export-missing");
        ASSERT_NE(finding, nullptr);
        EXPECT_EQ(finding->severity, Severity::Warning);
        EXPECT_TRUE(contains(finding->text, c.says)) << testing::PrintToString(finding->text);
        // find() stops at the first match and would not notice a second finding, so the count is
        // checked separately: the exports still present must not be reported.
        EXPECT_EQ(std::count_if(diagnosis.findings.begin(), diagnosis.findings.end(),
                                [](const Finding& f) { return f.id == "export-missing"; }),
                  1);
        EXPECT_EQ(diagnosis.exitCode(), 0);
    }
}

// Covers the notes and warnings that come from facts outside the closure's faults. Each must be
// given with its own severity, carry no commands and leave the exit code at 0.
TEST(DiagnosisTest, FindingsThatStopNothing) {
    struct Case {
        const char* id;
        std::function<void(InstallationFacts&)> change;
        Severity severity;
        std::u16string_view says;
    };
    const std::vector<Case> cases{
        {"library-in-system-folder",
         [](InstallationFacts& f) {
             // Place and path change together: the place chooses the finding, and the path is what
             // its text shows as the copy in use.
             f.libraryPlace = DllPlace::SystemFolder;
             f.library.path = u"C:\\Windows\\System32\\ORVIZIL_CAM.dll";
         },
         Severity::Note, u"the copy in the system folder is used: C:\\Windows\\System32\\ORVIZIL_CAM.dll"},
        {"library-exports-unreadable",
         [](InstallationFacts& f) { f.library.pe.defect = pe::PeDefect::ExportNameTableOutsideFile; },
         Severity::Warning, u"export name table"},
        {"api-set-unverified",
         [](InstallationFacts& f) {
             // An API set that could not be checked is a warning, while one known to be absent
             // (ApiSetUnknown) stops commands 1, 2 and 5.
             addModule(f.closure, closureModule("api-ms-win-core-x-l1-1-0.dll", DllPlace::ApiSetUnverified));
         },
         Severity::Warning, u"cannot be asked"},
        {"unused-copy", [](InstallationFacts& f) { f.unusedCopies = {u"D:\\work\\ORVIZIL_CAM.dll"}; },
         Severity::Warning, u"D:\\work\\ORVIZIL_CAM.dll is never used"},
        {"main-application-several",
         [](InstallationFacts& f) {
             // The number of windows decides: two give this warning, while a single one gives no
             // finding, as ARunningMainApplicationIsNoFinding shows. An absent list, made by
             // reset() in the next case, means the windows could not be listed and gives a note
             // instead.
             f.markedWindows = std::vector<MarkedWindow>{{10, false}, {20, true}};
         },
         Severity::Warning, u"2 main application windows"},
        {"window-system-unavailable", [](InstallationFacts& f) { f.markedWindows.reset(); }, Severity::Note,
         u"window system"},
        {"load-skipped", [](InstallationFacts& f) { f.load.check = LoadCheck::SkippedOtherFolder; }, Severity::Note,
         u"beside orviZILCAMSub.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        InstallationFacts facts = goodInstallation();
        c.change(facts);
        const Diagnosis diagnosis = diagnose(facts);
        const Finding* finding = find(diagnosis, c.id);
        ASSERT_NE(finding, nullptr);
        EXPECT_EQ(finding->severity, c.severity);
        // Looks at the finding itself, where exitCode() below looks at the whole diagnosis: a
        // finding that names no command cannot stop one.
        EXPECT_EQ(finding->commands, 0u);
        EXPECT_TRUE(contains(finding->text, c.says)) << testing::PrintToString(finding->text);
        EXPECT_EQ(diagnosis.exitCode(), 0);
    }
}

// The file check and the trial load are separate evidence. When both fail, both findings must be
// given, so the load's error number is not lost behind the file's defect.
TEST(DiagnosisTest, ALoadThatFailsIsReportedWhateverTheFileCheckFound) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        InstallationFacts facts = goodInstallation();
        // Only the defect is set here and libraryPlace keeps the fixture's value; a defect of
        // Missing must be enough for the library-missing finding.
        facts.library.pe.defect = present ? pe::PeDefect::NoMzSignature : pe::PeDefect::Missing;
        // The message is left empty, so the text has to end right after the error number. The
        // comparison below is for the full text and would catch a trailing comma.
        facts.load = {LoadCheck::Failed, present ? 193u : 126u, {}};
        const Diagnosis diagnosis = diagnose(facts);
        EXPECT_NE(find(diagnosis, present ? "library-not-pe" : "library-missing"), nullptr);
        const Finding* load = find(diagnosis, "load-failed");
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->text, present ? u"ORVIZIL_CAM.dll could not be loaded: error 193"
                                      : u"ORVIZIL_CAM.dll could not be loaded: error 126");
    }
}

TEST(DiagnosisTest, ARunningMainApplicationIsNoFinding) {
    InstallationFacts facts = goodInstallation();
    // One window is the normal state of a running main application. It also removes the baseline's
    // note, so the list of findings becomes completely empty.
    facts.markedWindows = std::vector<MarkedWindow>{{42, true}};
    EXPECT_TRUE(diagnose(facts).findings.empty());
}

// With a library of the wrong bitness, the missing dependency.dll must stay unreported, although
// the same missing module gives import-missing when the library matches. The mismatch is the
// finding to act on first.
TEST(DiagnosisTest, TheImportsOfALibraryOfTheOtherBitnessAreNotJudged) {
    InstallationFacts facts = goodInstallation();
    facts.library.pe.image.machine = pe::kMachineI386;
    facts.closure.modules[2] = closureModule("dependency.dll", DllPlace::Missing);
    const Diagnosis diagnosis = diagnose(facts);
    EXPECT_NE(find(diagnosis, "architecture-mismatch"), nullptr);
    EXPECT_EQ(find(diagnosis, "import-missing"), nullptr);
}

// A missing DLL that belongs to the C/C++ run-time needs a different remedy from a vendor's DLL,
// so the text must say what it is. The names cover upper and lower case, a suffix (_1), and an API
// set, which arrives under another id.
TEST(DiagnosisTest, AMissingRunTimeIsNamedAsSuch) {
    struct Case {
        const char* dll;
        DllPlace place;
        const char* id;
    };
    for (const Case& c : {Case{"MSVCP140.dll", DllPlace::Missing, "import-missing"},
                          Case{"vcruntime140_1.dll", DllPlace::Missing, "import-missing"},
                          Case{"ucrtbase.dll", DllPlace::Missing, "import-missing"},
                          Case{"api-ms-win-crt-runtime-l1-1-0.dll", DllPlace::ApiSetUnknown, "api-set-unknown"}}) {
        SCOPED_TRACE(c.dll);
        InstallationFacts facts = goodInstallation();
        // Replaces the whole closure, so the DLL under test is the only import that can give the
        // finding.
        facts.closure = directImports({{c.dll, c.place}});
        const Diagnosis diagnosis = diagnose(facts);
        const Finding* finding = find(diagnosis, c.id);
        ASSERT_NE(finding, nullptr);
        EXPECT_TRUE(contains(finding->text, u"Microsoft's C/C++ run-time"));
    }
    // The counterexample: msvcrt.dll has a similar name but is a part of Windows, so the finding
    // must not speak of the run-time.
    InstallationFacts facts = goodInstallation();
    facts.closure = directImports({{"msvcrt.dll", DllPlace::Missing}});
    const Diagnosis diagnosis = diagnose(facts);
    const Finding* finding = find(diagnosis, "import-missing");
    ASSERT_NE(finding, nullptr);
    EXPECT_FALSE(contains(finding->text, u"run-time"));
}

// The missing main application stops 4 and the missing import stops 1, 2 and 5, which together
// give 1, 2, 4 and 5. Command 3 needs neither and must still run.
TEST(DiagnosisTest, SeveralFaultsStopTheUnionOfTheirCommands) {
    InstallationFacts facts = goodInstallation();
    facts.mainApplication.pe.defect = pe::PeDefect::Missing;
    // Module 1 is KERNEL32.dll in the fixture's closure; replacing it under the same name keeps
    // the indexes of the other modules unchanged.
    facts.closure.modules[1] = closureModule("KERNEL32.dll", DllPlace::Missing);
    const Diagnosis diagnosis = diagnose(facts);
    EXPECT_EQ(stoppedCommands(diagnosis), (std::set<int>{1, 2, 4, 5}));
    EXPECT_FALSE(diagnosis.stops(3));
}

// Breaks the closure in one way per case and checks that the text gives the chain of modules, the
// path and the remedy. Severity follows from when the fault is met: what the loader needs while
// loading stops commands 1, 2 and 5, and what is met only on first use of a delay-loaded part is a
// warning.
TEST(DiagnosisTest, EachFaultInTheClosureNamesTheModuleThePathAndTheRemedy) {
    struct Case {
        const char* id;
        std::function<void(Closure&)> breakIt;
        Severity severity;
        std::u16string_view says;
    };
    // dependency.dll (module 2) lies in the folder; what it needs hangs below it.
    const auto below = [](Closure& c, std::string name, DllPlace place) -> ClosureModule& {
        // The last argument makes module 2, dependency.dll, the one that needs the new module. The
        // texts depend on it: "ORVIZIL_CAM.dll needs dependency.dll, which needs deep.dll".
        ClosureModule module = closureModule(std::move(name), place, 2);
        module.depth = 2;
        return addModule(c, std::move(module));
    };
    // late.dll, delay-loaded below dependency.dll, imports a function KERNEL32.dll lacks.
    const auto lateImportsNewer = [&](bool delayImport) {
        // delayImport is copied because the parameter is gone by the time the case runs. The
        // helper below is taken by reference, which holds because it lives until the end of the
        // test.
        return [&, delayImport](Closure& c) {
            below(c, "late.dll", DllPlace::Folder).delayLoaded = true;
            // Index 3 is late.dll, the first module added after the fixture's three, and index 1
            // is KERNEL32.dll. A fourth module in the fixture would make this entry point at the
            // wrong importer.
            c.missingFunctions.push_back({3, 1, {"Newer", 0}, delayImport, 1, {"Newer", 0}, false});
        };
    };
    // The same id can carry either severity. module-damaged is a warning for a bad export name but
    // a stop when the sections or the import directory lie outside the file, so a case must be
    // read with its severity and not by its id alone.
    const std::vector<Case> cases{
        {"import-missing", [&](Closure& c) { below(c, "deep.dll", DllPlace::Missing); }, Severity::Stop,
         u"ORVIZIL_CAM.dll needs dependency.dll, which needs deep.dll, which is neither in C:\\orviZIL nor in the "
         u"system folder: copy it beside orviZILCAMSub.exe"},
        {"import-missing", [&](Closure& c) { below(c, "vcruntime140.dll", DllPlace::Missing); }, Severity::Stop,
         u"install the Microsoft Visual C++ Redistributable 2015-2022 for x64"},
        {"delay-import-missing", [&](Closure& c) { below(c, "late.dll", DllPlace::Missing).delayLoaded = true; },
         Severity::Warning,
         u"which needs late.dll, which is neither in C:\\orviZIL nor in the system folder: copy it beside "
         u"orviZILCAMSub.exe; the library loads, but fails when it first uses late.dll"},
        {"module-architecture-mismatch",
         [&](Closure& c) { below(c, "bits.dll", DllPlace::Folder).machine = pe::kMachineI386; }, Severity::Stop,
         u"C:\\orviZIL\\bits.dll is x86 (32-bit) but orviZILCAMSub.exe is x64 (64-bit); it is the bits.dll the "
         u"loader finds first (ORVIZIL_CAM.dll needs dependency.dll, which needs bits.dll): the vendor's x64 "
         u"package holds the right bits.dll"},
        {"module-not-pe",
         [&](Closure& c) { below(c, "text.dll", DllPlace::Folder).defect = pe::PeDefect::NoMzSignature; },
         Severity::Stop, u"C:\\orviZIL\\text.dll is not a Windows DLL: it does not start with the MZ signature"},
        {"module-damaged",
         [&](Closure& c) { below(c, "torn.dll", DllPlace::Folder).defect = pe::PeDefect::ExportNameOutsideFile; },
         Severity::Warning, u"C:\\orviZIL\\torn.dll is damaged: an export's name lies outside the file"},
        // Damage the loader meets as it maps the module or binds its imports: it refuses the module.
        {"module-damaged",
         [&](Closure& c) { below(c, "cut.dll", DllPlace::Folder).defect = pe::PeDefect::SectionDataOutsideFile; },
         Severity::Stop,
         u"C:\\orviZIL\\cut.dll is damaged: its sections lie beyond the end of the file: the file is cut short; "
         u"the loader refuses it (ORVIZIL_CAM.dll needs dependency.dll, which needs cut.dll): copy cut.dll again "
         u"from the library's package beside orviZILCAMSub.exe"},
        {"module-damaged",
         [&](Closure& c) { below(c, "cut.dll", DllPlace::Folder).defect = pe::PeDefect::ImportDirectoryOutsideFile; },
         Severity::Stop,
         u"C:\\orviZIL\\cut.dll is damaged: its import directory lies outside the file; the loader "
         u"refuses it"},
        {"module-damaged",
         [&](Closure& c) {
             // The same defect as the first cut.dll case, which stops the commands. Here the
             // module is delay-loaded, so the library still loads and the finding drops to a
             // warning.
             ClosureModule& m = below(c, "late.dll", DllPlace::Folder);
             m.delayLoaded = true;
             m.defect = pe::PeDefect::SectionDataOutsideFile;
         },
         Severity::Warning, u"the library loads, but fails when it first uses late.dll"},
        {"side-by-side-unverified", [&](Closure& c) { below(c, "msvcr90.dll", DllPlace::SideBySideUnverified); },
         Severity::Warning,
         u"needs msvcr90.dll, which only the side-by-side store provides, by the manifest of the module that needs "
         u"it; no version of it is found there, which is unverified (--load tries); if it is missing: it is part of "
         u"Microsoft's C/C++ run-time: install the Microsoft Visual C++ Redistributable 2008 for x64"},
        {"side-by-side-unverified",
         [&](Closure& c) {
             // A store module whose assembly is known from a manifest. The owner, module 2, is
             // named in the text as dependency.dll, and the assembly supplies the name, version
             // and architecture shown there. The run-time's year comes from the DLL's name:
             // mfc90u.dll leads to 2008, and msvcr80.dll in a later case to 2005.
             ClosureModule& m = below(c, "mfc90u.dll", DllPlace::SideBySideUnverified);
             m.storeReason = StoreReason::Manifest;
             m.manifestOwner = 2;
             m.assembly = pe::AssemblyIdentity{"Microsoft.VC90.MFC", "9.0.21022.8", "amd64", "1fc8b3b9a1e18e3b"};
         },
         Severity::Warning,
         u"which needs mfc90u.dll, which the manifest of dependency.dll takes from the side-by-side assembly "
         u"Microsoft.VC90.MFC 9.0.21022.8 (amd64); the side-by-side store holds no such file of that assembly, which "
         u"is unverified (--load tries); if it is missing: it is part of Microsoft's C/C++ run-time: install the "
         u"Microsoft Visual C++ Redistributable 2008 for x64"},
        {"side-by-side-unverified",
         [&](Closure& c) {
             // The manifest could not be read, so the text can only say that an assembly may hold
             // the file. gone.dll is no run-time DLL, and the remedy is therefore to copy it, not
             // to install a package.
             ClosureModule& m = below(c, "gone.dll", DllPlace::SideBySideUnverified);
             m.storeReason = StoreReason::UnreadableManifest;
             m.manifestOwner = 2;
         },
         Severity::Warning,
         u"which needs gone.dll, which is neither in C:\\orviZIL nor in the system folder; the manifest of "
         u"dependency.dll could not be read, and an assembly it names may hold it, which is unverified (--load "
         u"tries); if it is missing: copy it beside orviZILCAMSub.exe"},
        {"side-by-side-unverified",
         [&](Closure& c) {
             // Here only the DLL's own name points to the store, so the text adds that no manifest
             // in force for dependency.dll names the assembly.
             below(c, "msvcr80.dll", DllPlace::SideBySideUnverified).storeReason = StoreReason::RuntimeName;
         },
         Severity::Warning,
         u"Redistributable 2005 for x64; no manifest in force for dependency.dll names its assembly"},
        {"side-by-side-unnamed",
         [&](Closure& c) {
             // Unlike the cases before it, the file was found in the store. The missing manifest
             // entry is the remaining doubt, hence a separate id and a warning.
             ClosureModule& m = below(c, "msvcr90.dll", DllPlace::SideBySide);
             m.storeReason = StoreReason::RuntimeName;
             m.path = u"C:\\Windows\\WinSxS\\x\\msvcr90.dll";
             // Describes the file as a readable x64 image, so that neither damage nor a bitness
             // mismatch, which would stop commands, comes into the case.
             m.defect = pe::PeDefect::None;
             m.machine = pe::kMachineAmd64;
         },
         Severity::Warning,
         u"C:\\Windows\\WinSxS\\x\\msvcr90.dll (ORVIZIL_CAM.dll needs dependency.dll, which needs msvcr90.dll) lies in "
         u"the side-by-side store, but no manifest in force for dependency.dll names its assembly, without which the "
         u"loader takes it from there only when the activation context in force names it, which is unverified "
         u"(--load tries): if the library does not load, ask its vendor for a build that embeds its manifest"},
        {"api-set-unknown", [&](Closure& c) { below(c, "api-ms-win-crt-new-l1-1-0.dll", DllPlace::ApiSetUnknown); },
         Severity::Stop,
         u"which needs the API set api-ms-win-crt-new-l1-1-0.dll, which this system does not provide: it is part "
         u"of Microsoft's C/C++ run-time"},
        {"function-missing",
         [](Closure& c) {
             // The entry reads: module 0 imports Open from module 2, not delayed, and the search
             // ended at module 2 with Open, without a loop. Start and end are the same, so the
             // text mentions no forwarding.
             c.missingFunctions.push_back({0, 2, {"Open", 0}, false, 2, {"Open", 0}, false});
         },
         Severity::Stop,
         u"ORVIZIL_CAM.dll imports dependency.dll!Open which C:\\orviZIL\\dependency.dll does not export: the "
         u"dependency.dll found is another version"},
        {"function-missing",
         [](Closure& c) {
             // An import by ordinal has an empty name and prints as #7. The search ends elsewhere,
             // at Gone in module 1, so the text adds "forwarded to KERNEL32.dll!Gone" and blames
             // KERNEL32.dll, not dependency.dll.
             c.missingFunctions.push_back({0, 2, {"", 7}, false, 1, {"Gone", 0}, false});
         },
         Severity::Stop,
         u"ORVIZIL_CAM.dll imports dependency.dll!#7, forwarded to KERNEL32.dll!Gone, which "
         u"C:\\Windows\\System32\\KERNEL32.dll does not export"},
        {"function-missing",
         [](Closure& c) {
             // The last flag marks forwarders that lead round in a circle. No module can then be
             // named as lacking the function, and the text says the forwarders never end.
             c.missingFunctions.push_back({0, 2, {"Loop", 0}, false, 2, {"Loop", 0}, true});
         },
         Severity::Stop, u"ORVIZIL_CAM.dll imports dependency.dll!Loop, whose forwarders never end"},
        {"delay-function-missing",
         [](Closure& c) {
             // The first true marks a delayed import. The fault is the same as for Open above, but
             // it is met only on the first call, so the id and the severity change.
             c.missingFunctions.push_back({0, 2, {"Later", 0}, true, 2, {"Later", 0}, false});
         },
         Severity::Warning, u"; the library loads, but fails when it first uses dependency.dll!Later"},
        {"delay-function-missing", lateImportsNewer(false), Severity::Warning,
         u"late.dll imports KERNEL32.dll!Newer which C:\\Windows\\System32\\KERNEL32.dll does not export: the "
         u"loader takes KERNEL32.dll from the system folder, where it comes with Windows: the library needs a newer "
         u"version of Windows than this one (or, when another product put KERNEL32.dll there, a newer version of "
         u"that product); the library loads, but fails when it first uses late.dll"},
        {"function-missing",
         [](Closure& c) {
             // A known DLL is also described as coming from the system folder with Windows, so the
             // advice is a newer Windows and not a fresh copy beside the program.
             c.modules[1].place = DllPlace::KnownDll;
             c.missingFunctions.push_back({0, 1, {"Newer", 0}, false, 1, {"Newer", 0}, false});
         },
         Severity::Stop,
         u"ORVIZIL_CAM.dll imports KERNEL32.dll!Newer which C:\\Windows\\System32\\KERNEL32.dll does not export: "
         u"the loader takes KERNEL32.dll from the system folder, where it comes with Windows: the library needs a "
         u"newer version of Windows than this one"},
        {"delay-function-missing", lateImportsNewer(true), Severity::Warning,
         u"; the library loads, but fails when it first uses KERNEL32.dll!Newer"},
        {"closure-cut", [](Closure& c) { c.cut = true; }, Severity::Warning, u"deeper than 16 levels or past 256"},
    };
    for (const Case& c : cases) {
        // Many cases share an id, so the expected text is added to tell them apart. Copying UTF-16
        // units into a narrow string keeps ASCII intact, which is enough for a trace.
        SCOPED_TRACE(std::string(c.id) + " " + std::string(c.says.begin(), c.says.end()));
        InstallationFacts facts = goodInstallation();
        c.breakIt(facts.closure);
        const Diagnosis diagnosis = diagnose(facts);
        const Finding* finding = find(diagnosis, c.id);
        ASSERT_NE(finding, nullptr);
        EXPECT_EQ(finding->severity, c.severity);
        EXPECT_TRUE(contains(finding->text, c.says)) << std::string(finding->text.begin(), finding->text.end());
        EXPECT_EQ(diagnosis.exitCode(), c.severity == Severity::Stop ? 1 : 0);
        // A fault in the closure is a fault of the library, so each stop here affects the
        // library's commands 1, 2 and 5, and a warning affects none.
        EXPECT_EQ(stoppedCommands(diagnosis),
                  (c.severity == Severity::Stop ? std::set<int>{1, 2, 5} : std::set<int>{}));
    }
}

// A crafted table may import one missing function tens of thousands of times:
// the same finding is given once, with how often it was met.
TEST(DiagnosisTest, AFindingMetAgainIsGivenOnceWithHowOftenItWasMet) {
    InstallationFacts facts = goodInstallation();
    const MissingFunction open{0, 2, {"Open", 0}, false, 2, {"Open", 0}, false};
    // Gives 1000 equal entries; with the one pushed last the count becomes 1001. That last one
    // follows Close, so equal findings must be merged even when they are not neighbours.
    facts.closure.missingFunctions.assign(1000, open);
    facts.closure.missingFunctions.push_back({0, 2, {"Close", 0}, false, 2, {"Close", 0}, false});
    facts.closure.missingFunctions.push_back(open);
    const Diagnosis diagnosis = diagnose(facts);
    std::vector<std::pair<std::u16string, std::size_t>> missing;
    for (const Finding& finding : diagnosis.findings) {
        // 41 characters reach just past the first two letters of the function's name, "!Op" or
        // "!Cl", which is enough to tell the two findings apart.
        if (finding.id == "function-missing") missing.emplace_back(finding.text.substr(0, 41), finding.occurrences);
    }
    // The order counts as well: a repeated finding stays where it was first met, so Open comes
    // before Close although Open was also the last entry.
    EXPECT_EQ(missing,
              (std::vector<std::pair<std::u16string, std::size_t>>{{u"ORVIZIL_CAM.dll imports dependency.dll!Op", 1001},
                                                                   {u"ORVIZIL_CAM.dll imports dependency.dll!Cl", 1}}));
}

// Checks the verdicts kept beside the findings. Each is yes, no or unknown, and unknown must never
// be given as no.
TEST(DiagnosisTest, VerdictsAreWhatTheReportsPrint) {
    InstallationFacts facts = goodInstallation();
    addModule(facts.closure, closureModule("gone.dll", DllPlace::Missing));
    addModule(facts.closure, closureModule("bits.dll", DllPlace::Folder)).machine = pe::kMachineI386;
    // Together with the two lines above, this makes modules 3, 4 and 5: one not found, one of the
    // wrong bitness, and an API set, which counts as found but has no image of its own to judge.
    addModule(facts.closure, closureModule("api-ms-win-core-synch-l1-2-0.dll", DllPlace::ApiSet));
    facts.library.pe.image.exports = exportTable({"ORVI_GetPType"});
    const Diagnosis diagnosis = diagnose(facts);
    EXPECT_EQ(diagnosis.libraryMatchesSubprogram, true);
    // One value for each of the five exports, in a fixed order where ORVI_GetPType is second. It
    // is the only name left in the table, so only that value is true.
    EXPECT_EQ(diagnosis.exportsPresent, (std::vector<std::optional<bool>>{false, true, false, false, false}));
    ASSERT_EQ(diagnosis.modules.size(), 6u);
    struct Expected {
        bool found;
        std::optional<bool> valid;
        std::optional<bool> matches;
    };
    // In the order of the closure's modules. gone.dll has no file, so its validity and match are
    // unknown; bits.dll is a valid image that does not match; the API set is found with both
    // verdicts left open.
    const std::vector<Expected> expected{{true, true, true}, {true, true, true},  {true, true, true},
                                         {false, {}, {}},    {true, true, false}, {true, {}, {}}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(facts.closure.modules[i].name);
        EXPECT_EQ(diagnosis.modules[i].found, expected[i].found);
        EXPECT_EQ(diagnosis.modules[i].validImage, expected[i].valid);
        EXPECT_EQ(diagnosis.modules[i].matchesSubprogram, expected[i].matches);
    }

    // The same facts with both files now unreadable in part. The match can no longer be decided,
    // and a damaged export table says nothing about which exports exist, so all six values become
    // empty instead of false.
    facts.subprogram.pe.defect = pe::PeDefect::NoPeSignature;
    facts.library.pe.defect = pe::PeDefect::ExportNameOutsideFile;
    const Diagnosis unknown = diagnose(facts);
    EXPECT_EQ(unknown.libraryMatchesSubprogram, std::nullopt);
    EXPECT_EQ(unknown.exportsPresent, std::vector<std::optional<bool>>(5, std::nullopt));
}

// The semicolon in the folder's path can be the cause of the other two faults. It must come first,
// where the reader starts, but the missing import and the failed load are still reported.
TEST(DiagnosisTest, AFolderTheLoaderCannotSearchIsNamedFirst) {
    InstallationFacts facts = goodInstallation();
    facts.folder = u"C:\\a;b";
    facts.closure.modules[2] = closureModule("dependency.dll", DllPlace::Missing);
    facts.load = {LoadCheck::Failed, 126, u"Module not found."};
    const Diagnosis diagnosis = diagnose(facts);
    // Guards the index below and asks for at least three findings, leaving room for notes such as
    // the one about the main application.
    ASSERT_GE(diagnosis.findings.size(), 3u);
    EXPECT_EQ(diagnosis.findings[0].id, "folder-not-searchable");
    EXPECT_NE(find(diagnosis, "import-missing"), nullptr);
    EXPECT_NE(find(diagnosis, "load-failed"), nullptr);
}

}  // namespace
}  // namespace camsub::doctor::test
