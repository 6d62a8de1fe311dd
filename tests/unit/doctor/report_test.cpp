// The table and the JSON object over the same facts.

#include <gtest/gtest.h>

#include <algorithm>

#include "doctor/report.h"
#include "installation_fixture.h"
#include "text/json_string.h"

namespace camsub::doctor::test {
namespace {

// Each part is searched for from the start of the text, so the order of the parts is not checked,
// only the order within one part. EXPECT rather than ASSERT lets one run list all the parts that
// are missing.
void expectParts(const std::u16string& text, std::initializer_list<std::u16string_view> parts) {
    for (std::u16string_view part : parts) {
        EXPECT_TRUE(contains(text, part)) << testing::PrintToString(std::u16string(part));
    }
}

// The table with each value that runs on over several lines joined again.
std::u16string unwrapped(std::u16string table) {
    // Values start at column 20, so a line that begins with 20 spaces has no label and continues
    // the value above it. Tree rows are left alone because they begin with their own label.
    const std::u16string runOn = u"\n" + std::u16string(20, u' ');
    // The break and its indent shrink to one space at `at`, so the search goes on from the
    // character after it and also finds a break that follows in the same value.
    for (std::size_t at = table.find(runOn); at != std::u16string::npos; at = table.find(runOn, at + 1)) {
        table.replace(at, runOn.size(), u" ");
    }
    return table;
}

// Splits at newlines and leaves them out, so "a\nb\n" gives a and b with no empty last line. The
// text has to end in a newline, since the next start is counted from the newline just found.
std::vector<std::u16string> lines(const std::u16string& text) {
    std::vector<std::u16string> result;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find(u'\n', start);
        result.push_back(text.substr(start, end - start));
    }
    return result;
}

TEST(ReportTest, TableLinesFitEightyColumnsExceptForWordsTooLongForThem) {
    InstallationFacts facts = goodInstallation();
    // 93 characters without a space: longer than a whole line, with nowhere to break it.
    facts.folder = u"C:\\" + std::u16string(90, u'p');
    facts.mainApplication.pe.defect = pe::PeDefect::Missing;
    // Module 0 is the library and 1 is KERNEL32.dll, so 2 is dependency.dll. The replacement keeps
    // importer 0, which still matches the library's list of children.
    facts.closure.modules[2] = closureModule("dependency.dll", DllPlace::Missing);
    const std::u16string table = formatTable(facts, diagnose(facts));
    for (const std::u16string& line : lines(table)) {
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        // Only a word too long for the value's column, here the folder, may run past.
        if (line.size() > 80) {
            // The search starts at column 20 to pass over the label and its padding. No space
            // after that means the value on this line is a single word.
            EXPECT_EQ(line.find(u' ', 20), std::u16string::npos);
        }
    }
    // A run-on line is indented to the value's column.
    EXPECT_TRUE(contains(table, u"\n                    nor in the system folder: copy it beside orviZILCAMSub.exe\n"));
}

TEST(ReportTest, JsonOfAGoodInstallationIsOneObjectWithStableKeys) {
    const InstallationFacts facts = goodInstallation();
    const std::u16string json = formatJson(facts, diagnose(facts));
    // Fatal, because front() below must not be called on an empty string.
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.front(), u'{');
    EXPECT_EQ(json.substr(json.size() - 2), u"}\n");
    EXPECT_EQ(json.find(u'\n'), json.size() - 1) << "one line";
    // The first part ends with the key that opens the second. That fixes the order of the leading
    // keys, although the parts are looked up separately.
    expectParts(json,
                {u"{\"doctorVersion\":\"1.2.3\",\"folder\":\"C:\\\\orviZIL\",\"subprogram\":{",
                 u"\"subprogram\":{\"path\":\"C:\\\\orviZIL\\\\orviZILCAMSub.exe\",\"present\":true,"
                 u"\"validImage\":true,\"defect\":null,\"architecture\":\"x64\",\"version\":\"1.2.3.0\"}",
                 u"\"foundIn\":\"folder\",\"matchesSubprogram\":true,\"imports\":[{\"name\":\"KERNEL32.dll\","
                 u"\"found\":true,\"where\":\"system folder\"},{\"name\":\"dependency.dll\",\"found\":true,"
                 u"\"where\":\"folder\"}]",
                 u"{\"name\":\"ORVI_IsUSB30\",\"present\":true,\"command\":1,",
                 u"\"load\":{\"result\":\"not requested\",\"errorCode\":null,\"errorMessage\":null}",
                 u"\"runningWindows\":[]", u"\"unusedCopies\":[]",
                 u"{\"command\":4,\"title\":\"restart the main application\",\"canWork\":true}", u"\"exitCode\":0}"});
}

TEST(ReportTest, JsonOfABrokenInstallationNamesFindingsAndCommands) {
    InstallationFacts facts = goodInstallation();
    facts.mainApplication.pe.defect = pe::PeDefect::Missing;
    // ORVI_GetDeviceList is left out, which gives present false and a warning that stops no
    // command.
    facts.library.pe.image.exports =
        exportTable({"ORVI_IsUSB30", "ORVI_GetPType", "ORVI_IsCameraReady", "ORVI_GetDeviceNum"});
    // The quotation marks in the message must come out escaped, both in the finding's text and in
    // errorMessage.
    facts.load = {LoadCheck::Failed, 193, u"Bad \"image\""};
    facts.markedWindows = std::vector<MarkedWindow>{{77, true}};
    const std::u16string json = formatJson(facts, diagnose(facts));
    // Command 5 cannot work because of the failed load, which stops 1, 2 and 5. The missing main
    // application stops only 4, so command 3 still can.
    expectParts(json, {u"{\"id\":\"load-failed\",\"severity\":\"stop\",\"stopsCommands\":[1,2,5],"
                       u"\"text\":\"ORVIZIL_CAM.dll could not be loaded: error 193, Bad \\\"image\\\"\","
                       u"\"occurrences\":1}",
                       u"\"load\":{\"result\":\"failed\",\"errorCode\":193,\"errorMessage\":\"Bad \\\"image\\\"\"}",
                       u"{\"id\":\"main-application-missing\",\"severity\":\"stop\",\"stopsCommands\":[4],",
                       u"{\"id\":\"export-missing\",\"severity\":\"warning\",\"stopsCommands\":[],",
                       u"{\"name\":\"ORVI_GetDeviceList\",\"present\":false,",
                       u"\"runningWindows\":[{\"processId\":77,\"minimised\":true}]",
                       u"{\"command\":3,\"title\":\"close the main application\",\"canWork\":true}",
                       u"{\"command\":5,\"title\":\"device list\",\"canWork\":false}", u"\"exitCode\":1}"});
}

TEST(ReportTest, JsonOfAFileThatIsNotAnImage) {
    InstallationFacts facts = goodInstallation();
    // Only the defect changes: the image keeps the machine, imports and exports of
    // goodInstallation. The nulls expected below therefore show that the report goes by the defect
    // and does not give out the contents of an image that could not be read.
    facts.library.pe.defect = pe::PeDefect::NoMzSignature;
    facts.closure = {};
    const std::u16string json = formatJson(facts, diagnose(facts));
    EXPECT_TRUE(contains(json,
                         u"\"validImage\":false,\"defect\":\"it does not start with the MZ signature of an "
                         u"executable\",\"architecture\":null,\"foundIn\":\"folder\",\"matchesSubprogram\":null,"
                         u"\"imports\":null,"));
    // Null means that it is not known whether the export exists; false is kept for an image that
    // was read and lacks it.
    EXPECT_TRUE(contains(json, u"{\"name\":\"ORVI_IsUSB30\",\"present\":null,"));
}

TEST(ReportTest, TableSaysWhatWasFoundAndWhichCommandsCannotWork) {
    InstallationFacts facts = goodInstallation();
    facts.mainApplication.pe.defect = pe::PeDefect::Missing;
    facts.library.pe.image.exports = exportTable({"ORVI_IsUSB30"});
    facts.markedWindows = std::vector<MarkedWindow>{{77, true}};
    // The lines are joined first, since the long stop finding below would otherwise be broken at a
    // place that depends on its wording.
    const std::u16string table = unwrapped(formatTable(facts, diagnose(facts)));
    // Apart from the first, the parts begin and end with a newline, so that they match whole lines
    // and extra text at either end of a line fails the test.
    expectParts(table, {
                           u"camsub-doctor       1.2.3\nfolder              C:\\orviZIL\n\n",
                           u"\norviZILCAMSub.exe   present, x64, version 1.2.3.0\n",
                           u"\nORVIZIL_CAM.dll     present, x64, C:\\orviZIL\\ORVIZIL_CAM.dll (folder)\n",
                           u"\n  imports           KERNEL32.dll: system folder\n",
                           u"\n  imports           dependency.dll: folder\n",
                           u"\n  exports           ORVI_IsUSB30: present\n",
                           u"\n  exports           ORVI_GetPType: missing\n",
                           u"\n  load              not requested\n",
                           u"\norviZIL.exe         missing beside the subprogram\n",
                           u"\nmain application    running, 1 marked window(s): process 77 (minimised)\n",
                           u"\nstop                orviZIL.exe is not beside orviZILCAMSub.exe in C:\\orviZIL: "
                           u"command 4 starts it only from there (stops command 4)\n",
                           u"\ncommand 3 close the main application    can work\n",
                           u"\ncommand 4 restart the main application  CANNOT WORK\n",
                       });
}

TEST(ReportTest, TableOfAFailedLoadGivesCodeAndMessage) {
    InstallationFacts facts = goodInstallation();
    facts.load = {LoadCheck::Failed, 126, u"The specified module could not be found."};
    const std::u16string table = unwrapped(formatTable(facts, diagnose(facts)));
    EXPECT_TRUE(
        contains(table, u"\n  load              failed, error 126: The specified module could not be found.\n"));
    // Several stopped commands give the plural "commands"; a single one reads "stops command 4".
    EXPECT_TRUE(contains(table, u"(stops commands 1, 2, 5)\n"));
}

TEST(ReportTest, AFindingMetAgainSaysHowOften) {
    InstallationFacts facts = goodInstallation();
    // Three equal records must become one finding with a count, not three findings.
    facts.closure.missingFunctions.assign(3, {0, 2, {"Open", 0}, false, 2, {"Open", 0}, false});
    const Diagnosis diagnosis = diagnose(facts);
    EXPECT_TRUE(contains(unwrapped(formatTable(facts, diagnosis)),
                         u" that came with the library beside orviZILCAMSub.exe (met 3 times; stops commands 1, 2, "
                         u"5)\n"));
    // JSON keeps the count in a field of its own, so the text ends without the "met 3 times" that
    // the table adds. A finding met once has occurrences 1 there.
    EXPECT_TRUE(contains(formatJson(facts, diagnosis),
                         u" that came with the library beside orviZILCAMSub.exe\","
                         u"\"occurrences\":3}"));
}

TEST(ReportTest, TableOfAFileThatIsNoImageShowsTheSystemsRefusalButNoExports) {
    InstallationFacts facts = goodInstallation();
    facts.library.pe.defect = pe::PeDefect::NoMzSignature;
    facts.closure = {};
    // A load result can exist even though the file is no image, so its row must stay while the
    // export rows go.
    facts.load = {LoadCheck::Failed, 193, u"ORVIZIL_CAM.dll is not a valid Win32 application."};
    const Diagnosis diagnosis = diagnose(facts);
    const std::u16string table = unwrapped(formatTable(facts, diagnosis));
    EXPECT_TRUE(contains(table,
                         u"\nORVIZIL_CAM.dll     present, not a PE image: it does not start with the MZ "
                         u"signature of an executable, C:\\orviZIL\\ORVIZIL_CAM.dll (folder)\n"));
    EXPECT_TRUE(contains(table,
                         u"\n  load              failed, error 193: ORVIZIL_CAM.dll is not a valid Win32 "
                         u"application.\n"));
    // Looks for the row's label with its indent, so an export row of any name or state would be
    // found.
    EXPECT_FALSE(contains(table, u"  exports"));
    // Counted in the diagnosis rather than in the table. The failed load is a stop of its own and
    // must neither hide nor be merged with the other one.
    EXPECT_EQ(std::count_if(diagnosis.findings.begin(), diagnosis.findings.end(),
                            [](const Finding& f) { return f.severity == Severity::Stop; }),
              2);
}

// ORVIZIL_CAM.dll needs a.dll and b.dll, which both need c.dll; a.dll also
// needs an x86 bits.dll and delay-loads late.dll, which is missing.
InstallationFacts closureInstallation() {
    InstallationFacts facts = goodInstallation();
    // The modules get the indexes 0 for the library, 1 for a.dll and 2 for b.dll; the numbers
    // below rely on this order.
    facts.closure = directImports({{"a.dll", DllPlace::Folder}, {"b.dll", DllPlace::Folder}});
    // Adds a module one level further down, so the depth of 1 set by closureModule becomes 2. The
    // result refers into the closure's vector, which may move its elements when it grows, so use
    // it before the next module is added.
    const auto below = [&](std::size_t importer, std::string name, DllPlace place) -> ClosureModule& {
        ClosureModule module = closureModule(std::move(name), place, importer);
        module.depth = 2;
        return addModule(facts.closure, std::move(module));
    };
    below(1, "c.dll", DllPlace::SystemFolder);
    // closureModule makes each file it finds x64, so the other machine has to be set afterwards.
    below(1, "bits.dll", DllPlace::Folder).machine = pe::kMachineI386;
    below(1, "late.dll", DllPlace::Missing).delayLoaded = true;
    // c.dll is module 3 and stays a single module with two importers. addModule links only the
    // first one, so the link to b.dll is made by hand, in both directions: importers here and
    // children on the next line.
    facts.closure.modules[3].importers.push_back(2);
    facts.closure.modules[2].children.push_back(3);
    return facts;
}

TEST(ReportTest, TableShowsTheClosureAsATreeWithRepeatsMarked) {
    const InstallationFacts facts = closureInstallation();
    const std::u16string table = unwrapped(formatTable(facts, diagnose(facts)));
    // The tree is one part, so its rows must follow each other exactly in this order. Each level
    // indents the name by two more spaces, and c.dll is marked "see above" where it is met again
    // under b.dll.
    expectParts(table, {u"\nORVIZIL_CAM.dll     present, x64, C:\\orviZIL\\ORVIZIL_CAM.dll (folder)\n"
                        u"  imports           a.dll: folder\n"
                        u"  imports             c.dll: system folder\n"
                        u"  imports             bits.dll: folder, x86\n"
                        u"  imports             late.dll: missing, delay-loaded\n"
                        u"  imports           b.dll: folder\n"
                        u"  imports             c.dll: system folder, see above\n"
                        u"  exports           "});
    // Runs over the joined table, so a tree row that had been broken would be measured at its full
    // length.
    for (std::size_t start = 0, end; start < table.size(); start = end + 1) {
        end = table.find(u'\n', start);
        const std::u16string line = table.substr(start, end - start);
        // Paths and finding texts may run on; the tree itself stays within 80 columns.
        if (line.starts_with(u"  imports")) {
            EXPECT_LE(line.size(), 80u) << std::string(line.begin(), line.end());
        }
    }
}

TEST(ReportTest, JsonGivesEachModuleOnceWithWhereItWasFoundAndWhoNeedsIt) {
    const InstallationFacts facts = closureInstallation();
    const std::u16string json = formatJson(facts, diagnose(facts));
    // The library's own image still names KERNEL32.dll and dependency.dll, so a.dll and b.dll
    // under "imports" can only come from the closure. late.dll was not found, so what depends on
    // reading its file is null rather than false, and as it is delay-loaded its absence is a
    // warning.
    expectParts(json, {u"\"imports\":[{\"name\":\"a.dll\",\"found\":true,\"where\":\"folder\"},{\"name\":\"b.dll\","
                       u"\"found\":true,\"where\":\"folder\"}],\"modules\":[",
                       u"{\"name\":\"c.dll\",\"path\":\"C:\\\\Windows\\\\System32\\\\c.dll\",\"where\":\"system "
                       u"folder\",\"found\":true,\"validImage\":true,\"architecture\":\"x64\","
                       u"\"matchesSubprogram\":true,\"delayLoaded\":false,\"importedBy\":[\"a.dll\",\"b.dll\"]}",
                       u"{\"name\":\"bits.dll\",\"path\":\"C:\\\\orviZIL\\\\bits.dll\",\"where\":\"folder\","
                       u"\"found\":true,\"validImage\":true,\"architecture\":\"x86\",\"matchesSubprogram\":false,",
                       u"{\"name\":\"late.dll\",\"path\":null,\"where\":\"missing\",\"found\":false,"
                       u"\"validImage\":null,\"architecture\":null,\"matchesSubprogram\":null,\"delayLoaded\":true,"
                       u"\"importedBy\":[\"a.dll\"]}",
                       u"{\"id\":\"delay-import-missing\",\"severity\":\"warning\","});
    // First and last occurrence are the same when there is just one. They would also agree if
    // there were none, but expectParts has already looked for this entry.
    EXPECT_EQ(json.find(u"{\"name\":\"c.dll\""), json.rfind(u"{\"name\":\"c.dll\"")) << "each module once";
}

}  // namespace
}  // namespace camsub::doctor::test
