// camsub-record, round trip: the simulator plays a scenario, the recorder
// records it, and the recording, played again, gives the subprogram the same
// standard output, the same end and the same block, byte for byte, for
// commands 5, 1 and 2; recording the replay gives the same file again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_e2e_fixture.h"

namespace camsub::e2e {
namespace {

// A crash under a loaded Wine can take seconds to end the process; only the
// cases that hang wait for their time-out, so only theirs is short.
constexpr std::chrono::milliseconds kRunTimeout = kDefaultTimeout;
constexpr std::chrono::milliseconds kHangTimeout{4000};
const std::vector<std::wstring> kRecorderOptions = {L"--timeout-ms", L"2000", L"--max-polls", L"5"};

struct RoundTrip {
    const char* name;
    std::string scenario;
    int devices;                // commands 1 and 2 run on devices 0 to devices - 1
    std::wstring hangs = {};    // the command whose runs never end: given kHangTimeout
    std::wstring variant = {};  // the simulator build that plays the scenario
    // Without a usable count the recorder asks all ten device numbers; one is
    // enough where the count is what the case is about.
    bool oneDevice = false;
};

std::string camera(int i) {
    return "camera\nvendor " + std::to_string(0x100 + i) + "\nproduct " + std::to_string(i) + "\nname Cam " +
           std::to_string(i) + ":usb\nsn SN-" + std::to_string(i) + "\nchuser " + std::to_string(i) +
           "\nchiid 7\ndevtype 3\nusb30 " + std::to_string(i % 2) + "\nptype " + std::to_string(10 + i) + "\n";
}

std::string cameras(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += camera(i);
    return text;
}

std::ostream& operator<<(std::ostream& out, const RoundTrip& trip) { return out << trip.name; }

const RoundTrip kRoundTrips[] = {
    {"NoCamera", "", 1},
    {"SixCameras", cameras(6), 7},
    {"PendingAnswers", "pending 3\n" + cameras(2), 2},
    {"CountNeverComes", "count -1\n" + cameras(1), 1, L"-c5", {}, true},
    {"ListCountDiffers", "pending 1\ncount 1\nlist-count 3\n" + cameras(3), 1},
    {"CountBeyondTheRecords", "count 3\n" + cameras(2), 1},
    {"NullRecordPointer", cameras(2) + "fault null-list\n", 1},
    {"UnreadableRecordPointer", cameras(1) + "list-bytes 0\n", 1},
    {"LargestCount", "count 2147483647\n" + cameras(2), 1, {}, {}, true},
    {"NegativeCount", "count -5\n" + cameras(1), 1, {}, {}, true},
    {"UnterminatedNameAndSerial", cameras(2) + "fault unterminated-name 0\nfault unterminated-sn 1\n", 2},
    // A name with a line feed, a carriage return and a byte above 0x7F, bytes
    // behind its terminator, and a serial number of 0xCC without a terminator;
    // then 8-bit texts in the plain settings.
    {"BytesThatAreNotText",
     "camera\nrecord 0000 0100 0200 410A420DFF007461696C\ncamera\nname \xC0\xFF\x01\x7F\xE6\x97\xA5\nsn \x80\x81\n", 2},
    {"AbsentExports", cameras(2) + "absent ORVI_GetPType\nabsent ORVI_GetDeviceNum\n", 2},
    {"BuiltWithoutAnExport", cameras(2), 2, {}, L"without-IsCameraReady"},
    {"CrashInAnExport", cameras(2) + "fault crash ORVI_GetPType\n", 2},
    // Each crash replays with the exception code the library ended with.
    {"CrashKinds", cameras(1) + "fault crash ORVI_GetPType divide-by-zero\nfault crash ORVI_IsCameraReady breakpoint\n",
     1},
    {"HangInAnExport", cameras(2) + "fault hang ORVI_IsCameraReady\n", 2, L"-c2"},
};

// What a parent sees of one run.
struct Seen {
    ChildEnd end;
    std::uint32_t exitCode;
    std::string output;
    std::vector<std::uint8_t> block;
};

class RecordRoundTripE2eTest : public CameraE2eTest, public ::testing::WithParamInterface<RoundTrip> {
protected:
    // Every run of the table on the folder's library, on one block refilled each time.
    std::vector<Seen> runAll(const TestFolder& library) {
        const RoundTrip& trip = GetParam();
        std::vector<std::vector<std::wstring>> runs{{L"-d0", L"-c5"}};
        for (int device = 0; device < trip.devices; ++device) {
            for (const wchar_t* command : {L"-c1", L"-c2"}) {
                runs.push_back({L"-d" + std::to_wstring(device), command});
            }
        }
        std::vector<Seen> seen;
        for (std::vector<std::wstring>& arguments : runs) {
            block->write(0, before.data(), before.size());
            const bool hangs = arguments[1] == trip.hangs;
            arguments.insert(arguments.end(), {L"-s", block->name()});
            const RunResult result = runSubprogram(library, arguments, hangs ? kHangTimeout : kRunTimeout);
            // Wine's report of a crash follows what the process wrote, with its addresses.
            seen.push_back({result.end, result.exitCode,
                            result.output.substr(0, result.output.find("Unhandled exception: ")), block->bytes()});
        }
        return seen;
    }

    // Records the library in `from` into `into`'s scenario; the recording's text.
    std::string record(const TestFolder& from, const TestFolder& into) {
        const std::filesystem::path out = into.path() / L"ORVIZIL_CAM.scenario";
        std::vector<std::wstring> arguments{L"--out", out.wstring()};
        arguments.insert(arguments.end(), kRecorderOptions.begin(), kRecorderOptions.end());
        if (GetParam().oneDevice) arguments.insert(arguments.end(), {L"--devices", L"1"});
        const RunResult result = runProgram(from.path() / kRecorder, arguments, from.path());
        EXPECT_EQ(result.end, ChildEnd::Exited);
        EXPECT_EQ(result.exitCode, 0u) << result.output << result.errorOutput;
        return readFile(out);
    }

    static void install(const TestFolder& folder, std::wstring_view variant) {
        folder.copyFromBin(kSubprogram);
        folder.copyFromBin(kRecorder);
        installCameraLibrary(folder, variant);
    }
};

TEST_P(RecordRoundTripE2eTest, TheRecordingPlaysAsTheLibraryDid) {
    const RoundTrip& trip = GetParam();
    const TestFolder& original = folder;
    install(original, trip.variant);
    writeScenario(original, trip.scenario);
    const TestFolder replay;
    install(replay, {});
    const TestFolder again;

    const std::string recording = record(original, replay);
    const std::vector<Seen> expected = runAll(original);
    const std::vector<Seen> seen = runAll(replay);

    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i) + "\n" + recording);
        EXPECT_EQ(seen[i].end, expected[i].end) << processEndName(seen[i].end);
        EXPECT_EQ(seen[i].exitCode, expected[i].exitCode);
        EXPECT_EQ(seen[i].output, expected[i].output);
        EXPECT_TRUE(seen[i].block == expected[i].block);
    }
    EXPECT_EQ(record(replay, again), recording);
}

INSTANTIATE_TEST_SUITE_P(Table, RecordRoundTripE2eTest, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace camsub::e2e
