// camsub-record as an integrator runs it: where it writes, what it refuses,
// and serial numbers masked on request.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "camera_e2e_fixture.h"

namespace camsub::e2e {
namespace {

// Binary mode keeps each line feed as one byte, so a later byte-for-byte comparison with readFile
// holds. The temporary stream closes at the end of the statement, so the text is written before a
// program is started. A failed open is not reported here.
void writeFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every test gets its own fixture object and so a fresh folder holding the recorder and the
// subprogram, but no camera library. A test that needs one installs it, and tests about a missing
// library rely on its absence.
class RecordCliE2eTest : public ::testing::Test {
protected:
    RecordCliE2eTest() {
        folder.copyFromBin(kRecorder);
        folder.copyFromBin(kSubprogram);
    }
    // The folder is the working directory too, and the run has the default time-out of runProgram.
    RunResult record(std::vector<std::wstring> arguments) {
        return runProgram(folder.path() / kRecorder, arguments, folder.path());
    }
    TestFolder folder;
};

TEST_F(RecordCliE2eTest, AnExistingFileIsKeptUnlessForcedAndAnUnwritableOneIsAnError) {
    installCameraLibrary(folder);
    writeScenario(folder, "camera\nname Cam\nsn S\n");
    const std::filesystem::path out = folder.path() / L"out.scenario";
    writeFile(out, "keep me\n");

    // The default file is the simulator's own scenario beside it: there already.
    const RunResult byDefault = record({});
    EXPECT_EQ(byDefault.exitCode, 4u);
    EXPECT_NE(byDefault.errorOutput.find("ORVIZIL_CAM.scenario exists; give --force to overwrite it"),
              std::string::npos)
        << byDefault.errorOutput;
    // This path is both the simulator's input and the recorder's default output, so an overwrite
    // would also change what the later runs in this test record.
    EXPECT_EQ(readFile(folder.path() / L"ORVIZIL_CAM.scenario"), "camera\nname Cam\nsn S\n");

    EXPECT_EQ(record({L"--out", out.wstring()}).exitCode, 4u);
    EXPECT_EQ(readFile(out), "keep me\n");

    const RunResult forced = record({L"--out", out.wstring(), L"--force"});
    EXPECT_EQ(forced.exitCode, 0u) << forced.errorOutput;
    // The old content, "keep me", has no "record " in it, so finding that word shows that the file
    // was replaced.
    EXPECT_NE(readFile(out).find("record "), std::string::npos);
    EXPECT_NE(forced.output.find("camsub-record: ORVIZIL_CAM.dll recorded into "), std::string::npos) << forced.output;

    // The missing part is the parent folder, so this refusal is about the path and not about an
    // existing file.
    const RunResult nowhere = record({L"--out", (folder.path() / L"no such folder" / L"x.scenario").wstring()});
    EXPECT_EQ(nowhere.exitCode, 4u);
    EXPECT_NE(nowhere.errorOutput.find("x.scenario: no such folder"), std::string::npos) << nowhere.errorOutput;
}

// The fixture's folder is used as constructed, without installCameraLibrary.
TEST_F(RecordCliE2eTest, WithoutTheLibraryNothingIsWritten) {
    const RunResult result = record({});
    EXPECT_EQ(result.exitCode, 3u);
    EXPECT_NE(result.errorOutput.find("ORVIZIL_CAM.dll could not be loaded from "), std::string::npos)
        << result.errorOutput;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / L"ORVIZIL_CAM.scenario"));
}

// The subprogram could not load such a library either: the recorder stops at
// the first worker, says how the load ended and writes nothing.
TEST_F(RecordCliE2eTest, ALibraryWhoseLoadHangsOrAbortsIsNotRecorded) {
    const struct {
        const char* name;
        std::wstring_view library;
        // The expected message without its prefix and ending. The 1500 ms in the first case must
        // match the --timeout-ms value passed below.
        std::string said;
    } cases[] = {
        {"hangs", L"camsub-e2e-load-hangs.dll",
         "loading ORVIZIL_CAM.dll did not end: the worker said nothing more for 1500 ms (--timeout-ms)"},
        {"aborts", L"camsub-e2e-load-aborts.dll", "loading ORVIZIL_CAM.dll ended the worker with exit code 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder because both libraries are installed under the same name,
        // ORVIZIL_CAM.dll. The fixture's folder and record() are therefore not used here.
        const TestFolder installation;
        const std::filesystem::path recorder = installation.copyFromBin(kRecorder);
        installation.copyFromBin(c.library, L"ORVIZIL_CAM.dll");

        const RunResult result = runProgram(recorder, {L"--timeout-ms", L"1500"}, installation.path());

        EXPECT_EQ(result.exitCode, 3u);
        // The whole of stderr is compared, so a second message, such as one from a further worker,
        // would fail the test.
        EXPECT_EQ(result.errorOutput, "camsub-record: " + c.said + "; nothing was written\r\n");
        EXPECT_EQ(result.output, "");
        EXPECT_FALSE(std::filesystem::exists(installation.path() / L"ORVIZIL_CAM.scenario"));
    }
}

TEST_F(RecordCliE2eTest, WrongArgumentsAreRefusedBeforeAnythingIsDone) {
    // 12 is above the upper bound of 10. No camera library is installed here, yet the exit code is
    // 64 and not the 3 of a failed load, which shows that the arguments are checked first.
    const RunResult result = record({L"--devices", L"12"});
    EXPECT_EQ(result.exitCode, 64u);
    EXPECT_EQ(result.errorOutput,
              "camsub-record: --devices needs a number from 0 to 10, not \"12\"\r\n"
              "usage: camsub-record [--out FILE] [--force] [--devices N] [--mask-serials] [--timeout-ms N] "
              "[--max-polls N]\r\n");

    const RunResult help = record({L"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_TRUE(help.output.starts_with("usage: camsub-record [--out FILE]")) << help.output;
    EXPECT_NE(help.output.find("--max-polls N    after N answers"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("Exit code: 0 recorded"), std::string::npos) << help.output;
}

// The masked recording replays with the serial numbers' length and terminator.
// The kind of each crash comes from how the worker ended: an access violation
// by what it did, other faults by their exception code.
TEST_F(RecordCliE2eTest, EachCrashIsRecordedWithItsKind) {
    installCameraLibrary(folder);
    const std::string faults =
        "fault crash ORVI_GetDeviceList read-violation\n"
        "fault crash ORVI_IsCameraReady breakpoint\n"
        "fault crash ORVI_IsUSB30 execute-violation\n";
    writeScenario(folder, "camera\nname Cam\nsn S\n" + faults);
    const std::filesystem::path out = folder.path() / L"recorded.scenario";

    const RunResult recorded = record({L"--out", out.wstring(), L"--devices", L"1"});

    ASSERT_EQ(recorded.exitCode, 0u) << recorded.errorOutput;
    const std::string text = readFile(out);
    // If the recording has no "fault", find returns npos and substr would throw; the clamp to the
    // text's size gives an empty string instead, and the comparison fails with the text shown. The
    // comparison runs to the end of the file, so the fault lines must come last and in this order.
    EXPECT_EQ(text.substr(std::min(text.find("fault"), text.size())), faults) << text;
    EXPECT_NE(recorded.output.find("faults: crash in ORVI_GetDeviceList (read-violation), crash in "
                                   "ORVI_IsCameraReady (breakpoint), crash in ORVI_IsUSB30 (execute-violation)"),
              std::string::npos)
        << recorded.output;
}

TEST_F(RecordCliE2eTest, MaskedSerialsReplayWithTheirLengthAndTheNamesAsTheyWere) {
    installCameraLibrary(folder);
    writeScenario(folder, "camera\nname Cam A\nsn ZC4K-000117\ncamera\nname Cam B\nsn Q\nfault unterminated-sn 1\n");
    // A second installation that gets no scenario of its own: the recorder writes its output there
    // under the name the simulator reads.
    const TestFolder replay;
    replay.copyFromBin(kSubprogram);
    installCameraLibrary(replay);

    const RunResult recorded =
        record({L"--out", (replay.path() / L"ORVIZIL_CAM.scenario").wstring(), L"--mask-serials", L"--devices", L"0"});
    // Stops here on failure, since the replay needs the recording.
    ASSERT_EQ(recorded.exitCode, 0u) << recorded.errorOutput;
    EXPECT_NE(recorded.output.find("serial numbers: masked"), std::string::npos);
    const RunResult result = runSubprogram(replay, {L"-c5"});

    // The first serial number, ZC4K-000117, has 11 characters and so shows 11 marks. The second is
    // the single letter Q, but fault unterminated-sn 1 applies to the camera with index 1, so its
    // text runs on to 64 marks.
    EXPECT_EQ(result.output, crlf("Loading orviCAM_DLL:\nmakeDeviceList\nmakeDeviceList:: detect 2 camera(s)\n"
                                  "0000:0000 Cam A chUser 0 ChiID 0, nDevType 0 SN: ###########\n"
                                  "0000:0000 Cam B chUser 0 ChiID 0, nDevType 0 SN: " +
                                  std::string(64, '#') +
                                  "\n"
                                  "Command 5  DeviceNo 0\n"));
}

}  // namespace
}  // namespace camsub::e2e
