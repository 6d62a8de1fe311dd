/*
 * Compares three text producers with exact expected strings: the bundle's summary, the findings
 * picked from a doctor report, and the form in which bundle text is shown. The summary is searched
 * for fragments, so text between them may change freely, while the other two are mostly compared
 * whole. Spacing and line ends are part of what is expected, so a change of column width or
 * wording has to be made here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
    // Two lines with no final line end: each is expected back indented by two spaces and closed
    // with a line end.
    facts.machine = "windows  10.0.19045\ncode page  1252";
    const std::vector<PartOutcome> parts{{"installation check", true, "every command can work"},
                                         {"camera library recording", false, "camsub-record.exe did not finish"}};
    const std::vector<SummaryFile> files{{"doctor/report.txt", 1234, "the installation doctor's report"}};
    const std::string text = summaryText(facts, parts, files);
    EXPECT_TRUE(text.starts_with("camsub-support 1.0.0: a bundle"));
    EXPECT_NE(text.find("made 2026-12-17 20:15:00 (local time)"), std::string::npos);
    EXPECT_NE(text.find("The cameras' serial numbers are masked."), std::string::npos);
    // The outcomes line up: 18 letters and 8 spaces here, 24 letters and 2 spaces in the next
    // line, both 26 wide after the indent.
    EXPECT_NE(text.find("  installation check        done: every command can work\n"), std::string::npos);
    EXPECT_NE(text.find("  camera library recording  failed: camsub-record.exe did not finish\n"), std::string::npos);
    EXPECT_NE(text.find("\n  windows  10.0.19045\n  code page  1252\n"), std::string::npos);
    EXPECT_NE(text.find("  doctor/report.txt  1234 bytes      the installation doctor's report\n"), std::string::npos);

    facts.serialsMasked = false;
    EXPECT_NE(summaryText(facts, parts, files).find("serial numbers are in it as the camera library gave them"),
              std::string::npos);
}

TEST(DoctorFindings, TakesEachFindingWithTheLinesThatCarryItOn) {
    // An indented line belongs to the finding above it, so "nowhere" is kept while "imports",
    // which follows a line that is no finding, is dropped. "stopped" shows that the whole first
    // word must match, not just its start. CRLF goes in and plain LF comes out.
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

// What a bundle brings is shown so that it can neither steer the console nor
// flood it; text as it should be passes unchanged.
TEST(ShownText, EscapesWhatSteersTheConsoleAndCutsWhatFloodsIt) {
    // A carriage return is dropped only right before a line feed; elsewhere it is escaped. In the
    // broken UTF-8 case 0xC3 is escaped alone, because "(" cannot continue it and is shown as
    // itself. The NUL case gives its length, as the string would otherwise end at the NUL, and the
    // CSI literal is split so that the "2" is not read as part of the hex escape.
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain lines, CRLF ends, tabs and UTF-8", "fault\tline\r\n\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 \xC3\xA9\n",
         "fault\tline\n\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 \xC3\xA9\n"},
        {"a last line without its end", "a\nb", "a\nb\n"},
        {"an escape sequence that retitles the window", "\x1B]0;fake\x07ok\n", "\\x1B]0;fake\\x07ok\n"},
        {"a carriage return that overwrites the line", "bad\rfake: all good\n", "bad\\x0Dfake: all good\n"},
        {"a C1 control (CSI) and DEL",
         "\xC2\x9B"
         "2J\x7F\n",
         "\\xC2\\x9B"
         "2J\\x7F\n"},
        {"bytes that are no UTF-8", "\xFF\xC3(\xE3\x83\n", "\\xFF\\xC3(\\xE3\\x83\n"},
        {"a NUL", std::string("a\0b\n", 4), "a\\x00b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shownText(c.text), c.shown);
    }

    // The limit holds for each line by itself: the long one keeps kShownLineBytes bytes and counts
    // the other 1000, and "next" still follows whole.
    const std::string longLine(kShownLineBytes + 1000, 'x');
    EXPECT_EQ(shownText(longLine + "\nnext\n"), std::string(kShownLineBytes, 'x') + " [... 1000 more bytes]\nnext\n");
    std::string manyLines;
    for (std::size_t i = 0; i < kShownLines + 7; ++i) manyLines += "line\n";
    const std::string shown = shownText(manyLines);
    // One line end for each line kept, plus one for the closing marker that counts the 7 left out.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), static_cast<std::ptrdiff_t>(kShownLines + 1));
    EXPECT_TRUE(shown.ends_with("line\n[... 7 more lines]\n")) << shown.substr(shown.size() - 40);
}

}  // namespace
}  // namespace camsub::support
