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

std::set<int> stoppedCommands(const Diagnosis& diagnosis) {
    std::set<int> stopped;
    for (int c = 1; c <= 5; ++c) {
        if (diagnosis.stops(c)) stopped.insert(c);
    }
    return stopped;
}

const Finding* find(const Diagnosis& diagnosis, std::string_view id) {
    const auto it = std::find_if(diagnosis.findings.begin(), diagnosis.findings.end(),
                                 [&](const Finding& f) { return f.id == id; });
    return it == diagnosis.findings.end() ? nullptr : &*it;
}

bool contains(const std::u16string& text, std::u16string_view part) { return text.find(part) != std::u16string::npos; }

TEST(DiagnosisTest, AGoodInstallationStopsNothing) {
    const Diagnosis diagnosis = diagnose(goodInstallation());
    EXPECT_EQ(diagnosis.exitCode(), 0);
    EXPECT_TRUE(stoppedCommands(diagnosis).empty());
    // A main application that is not running is information, not a fault.
    ASSERT_EQ(diagnosis.findings.size(), 1u);
    EXPECT_EQ(diagnosis.findings[0].id, "main-application-not-running");
    EXPECT_EQ(diagnosis.findings[0].severity, Severity::Note);
}

TEST(DiagnosisTest, EachStoppingFindingStopsExactlyItsCommands) {
    struct Case {
        const char* id;
        std::function<void(InstallationFacts&)> breakIt;
        std::set<int> stopped;
        std::u16string_view says;
    };
    const std::vector<Case> cases{
        {"subprogram-missing",
         [](InstallationFacts& f) { f.subprogram.pe.defect = PeDefect::Missing; },
         {1, 2, 3, 4, 5},
         u"orviZILCAMSub.exe is not in C:\\orviZIL"},
        {"subprogram-not-pe",
         [](InstallationFacts& f) { f.subprogram.pe.defect = PeDefect::NoMzSignature; },
         {1, 2, 3, 4, 5},
         u"MZ signature"},
        {"library-missing",
         [](InstallationFacts& f) {
             f.library.pe.defect = PeDefect::Missing;
             f.libraryPlace = DllPlace::Missing;
         },
         {1, 2, 5},
         u"neither in C:\\orviZIL nor in the system folder"},
        {"library-not-pe",
         [](InstallationFacts& f) { f.library.pe.defect = PeDefect::NoPeSignature; },
         {1, 2, 5},
         u"is not a Windows DLL: the PE signature is missing"},
        {"library-damaged",
         [](InstallationFacts& f) { f.library.pe.defect = PeDefect::ImportNameUnterminated; },
         {1, 2, 5},
         u"an imported DLL's name has no end"},
        {"architecture-mismatch",
         [](InstallationFacts& f) { f.library.pe.image.machine = kMachineI386; },
         {1, 2, 5},
         u"ORVIZIL_CAM.dll is x86 (32-bit) but orviZILCAMSub.exe is x64 (64-bit): install the x64 build of "
         u"ORVIZIL_CAM.dll, or use the x86 build of orviZILCAMSub.exe"},
        {"import-missing",
         [](InstallationFacts& f) { f.imports[1].place = DllPlace::Missing; },
         {1, 2, 5},
         u"needs dependency.dll, which is neither in C:\\orviZIL nor in the system folder: copy it beside"},
        {"api-set-unknown",
         [](InstallationFacts& f) {
             f.imports.push_back({"api-ms-win-core-future-l1-1-0.dll", DllPlace::ApiSetUnknown});
         },
         {1, 2, 5},
         u"api-ms-win-core-future-l1-1-0.dll, which this system does not provide"},
        {"load-failed",
         [](InstallationFacts& f) {
             f.load = {LoadCheck::Failed, 126, u"The specified module could not be found."};
         },
         {1, 2, 5},
         u"could not be loaded: error 126, The specified module could not be found."},
        {"main-application-missing",
         [](InstallationFacts& f) { f.mainApplication.pe.defect = PeDefect::Missing; },
         {4},
         u"orviZIL.exe is not beside orviZILCAMSub.exe in C:\\orviZIL"},
        {"main-application-not-pe",
         [](InstallationFacts& f) { f.mainApplication.pe.defect = PeDefect::NoDosHeader; },
         {4},
         u"is not a Windows program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        InstallationFacts facts = goodInstallation();
        c.breakIt(facts);
        const Diagnosis diagnosis = diagnose(facts);
        const Finding* finding = find(diagnosis, c.id);
        ASSERT_NE(finding, nullptr);
        EXPECT_EQ(finding->severity, Severity::Stop);
        EXPECT_TRUE(contains(finding->text, c.says)) << testing::PrintToString(finding->text);
        EXPECT_EQ(stoppedCommands(diagnosis), c.stopped);
        EXPECT_EQ(diagnosis.exitCode(), 1);
    }
}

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
        std::erase_if(facts.library.pe.image.exports.names, [&](const auto& entry) { return entry.first == c.name; });
        const Diagnosis diagnosis = diagnose(facts);
        const Finding* finding = find(diagnosis, "export-missing");
        ASSERT_NE(finding, nullptr);
        EXPECT_EQ(finding->severity, Severity::Warning);
        EXPECT_TRUE(contains(finding->text, c.says)) << testing::PrintToString(finding->text);
        EXPECT_EQ(std::count_if(diagnosis.findings.begin(), diagnosis.findings.end(),
                                [](const Finding& f) { return f.id == "export-missing"; }),
                  1);
        EXPECT_EQ(diagnosis.exitCode(), 0);
    }
}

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
             f.libraryPlace = DllPlace::SystemFolder;
             f.library.path = u"C:\\Windows\\System32\\ORVIZIL_CAM.dll";
         },
         Severity::Note, u"the copy in the system folder is used: C:\\Windows\\System32\\ORVIZIL_CAM.dll"},
        {"library-exports-unreadable",
         [](InstallationFacts& f) { f.library.pe.defect = PeDefect::ExportNameTableOutsideFile; }, Severity::Warning,
         u"export name table"},
        {"api-set-unverified",
         [](InstallationFacts& f) {
             f.imports.push_back({"api-ms-win-core-x-l1-1-0.dll", DllPlace::ApiSetUnverified});
         },
         Severity::Warning, u"cannot be asked"},
        {"unused-copy", [](InstallationFacts& f) { f.unusedCopies = {u"D:\\work\\ORVIZIL_CAM.dll"}; },
         Severity::Warning, u"D:\\work\\ORVIZIL_CAM.dll is never used"},
        {"main-application-several",
         [](InstallationFacts& f) {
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
        EXPECT_EQ(finding->commands, 0u);
        EXPECT_TRUE(contains(finding->text, c.says)) << testing::PrintToString(finding->text);
        EXPECT_EQ(diagnosis.exitCode(), 0);
    }
}

TEST(DiagnosisTest, ALoadThatFailsIsReportedWhateverTheFileCheckFound) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        InstallationFacts facts = goodInstallation();
        facts.library.pe.defect = present ? PeDefect::NoMzSignature : PeDefect::Missing;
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
    facts.markedWindows = std::vector<MarkedWindow>{{42, true}};
    EXPECT_TRUE(diagnose(facts).findings.empty());
}

TEST(DiagnosisTest, TheImportsOfALibraryOfTheOtherBitnessAreNotJudged) {
    InstallationFacts facts = goodInstallation();
    facts.library.pe.image.machine = kMachineI386;
    facts.imports[1].place = DllPlace::Missing;
    const Diagnosis diagnosis = diagnose(facts);
    EXPECT_NE(find(diagnosis, "architecture-mismatch"), nullptr);
    EXPECT_EQ(find(diagnosis, "import-missing"), nullptr);
}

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
        facts.imports = {{c.dll, c.place}};
        const Diagnosis diagnosis = diagnose(facts);
        const Finding* finding = find(diagnosis, c.id);
        ASSERT_NE(finding, nullptr);
        EXPECT_TRUE(contains(finding->text, u"Microsoft's C/C++ run-time"));
    }
    InstallationFacts facts = goodInstallation();
    facts.imports = {{"msvcrt.dll", DllPlace::Missing}};
    const Diagnosis diagnosis = diagnose(facts);
    const Finding* finding = find(diagnosis, "import-missing");
    ASSERT_NE(finding, nullptr);
    EXPECT_FALSE(contains(finding->text, u"run-time"));
}

TEST(DiagnosisTest, SeveralFaultsStopTheUnionOfTheirCommands) {
    InstallationFacts facts = goodInstallation();
    facts.mainApplication.pe.defect = PeDefect::Missing;
    facts.imports[0].place = DllPlace::Missing;
    const Diagnosis diagnosis = diagnose(facts);
    EXPECT_EQ(stoppedCommands(diagnosis), (std::set<int>{1, 2, 4, 5}));
    EXPECT_FALSE(diagnosis.stops(3));
}

}  // namespace
}  // namespace camsub::doctor::test
