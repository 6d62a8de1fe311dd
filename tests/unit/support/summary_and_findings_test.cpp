/*
 * Checks two functions that turn facts into text for a reader. summaryText lays out the bundle's
 * facts, the outcome of each part and the list of files, and doctorFindings picks the stop and
 * note entries out of a doctor's report. They share no state, and the tests compare wording and
 * spacing literally, so a change of layout shows up here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/replay_report.h"
#include "support/summary.h"

namespace camsub::support {
namespace {

TEST(Summary, SaysWhatFailedAndWhatIsInside) {
    SummaryFacts facts;
    facts.version = "1.0.0";
    facts.madeAt = "2026-12-17 20:15:00";
    facts.serialsMasked = true;
    facts.machine = "windows  10.0.19045\ncode page  1252";
    // The flag selects the word before the note: true gives "done:", false gives "failed:".
    const std::vector<PartOutcome> parts{{"installation check", true, "every command can work"},
                                         {"camera library recording", false, "camsub-record.exe did not finish"}};
    const std::vector<SummaryFile> files{{"doctor/report.txt", 1234, "the installation doctor's report"}};
    const std::string text = summaryText(facts, parts, files);
    EXPECT_TRUE(text.starts_with("camsub-support 1.0.0: a bundle"));
    EXPECT_NE(text.find("made 2026-12-17 20:15:00 (local time)"), std::string::npos);
    EXPECT_NE(text.find("The cameras' serial numbers are masked."), std::string::npos);
    // The outcomes line up in one column: 18 characters and eight spaces here, 24 characters and
    // two spaces in the next line.
    EXPECT_NE(text.find("  installation check        done: every command can work\n"), std::string::npos);
    EXPECT_NE(text.find("  camera library recording  failed: camsub-record.exe did not finish\n"), std::string::npos);
    // The machine text has two lines, and both must be indented, not just the first.
    EXPECT_NE(text.find("\n  windows  10.0.19045\n  code page  1252\n"), std::string::npos);
    EXPECT_NE(text.find("  doctor/report.txt  1234 bytes      the installation doctor's report\n"), std::string::npos);

    facts.serialsMasked = false;
    EXPECT_NE(summaryText(facts, parts, files).find("serial numbers are in it as the camera library gave them"),
              std::string::npos);
}

TEST(DoctorFindings, TakesEachFindingWithTheLinesThatCarryItOn) {
    // An indented line belongs to a finding only if it follows one, so the "imports" line is left
    // out and the "nowhere" line is kept. The label must match as a whole word, which rules out
    // "stopped". Line ends come in as CR LF and go out as LF.
    const std::string report =
        "camsub-doctor       1.0.0\r\n"
        "folder              C:\\orviZIL\r\n"
        "\r\n"
        "ORVIZIL_CAM.dll     present, x64, C:\\orviZIL\\ORVIZIL_CAM.dll (folder)\r\n"
        "  imports           KERNEL32.dll: known DLL\r\n"
        "stop                ORVIZIL_CAM.dll needs helper.dll, which is\r\n"
        "                    nowhere (stops commands 1, 2, 5)\r\n"
        "note                no main application is running\r\n"
        "stopped             not a finding\r\n";
    EXPECT_EQ(doctorFindings(report),
              "stop                ORVIZIL_CAM.dll needs helper.dll, which is\n"
              "                    nowhere (stops commands 1, 2, 5)\n"
              "note                no main application is running\n");
    EXPECT_EQ(doctorFindings("camsub-doctor       1.0.0\n"), "");
}

}  // namespace
}  // namespace camsub::support
