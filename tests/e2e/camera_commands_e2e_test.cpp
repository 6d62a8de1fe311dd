// Commands 1, 2 and 5 run for real: the subprogram, the camera-library
// simulator beside it, and a parent's named block.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camera_e2e_fixture.h"

namespace camsub::e2e {
namespace {

using Lines = std::vector<std::string>;

// The values are picked so that a wrong width, sign or number base shows. Vendor and product come
// as hex and as decimal (16 prints as 0010), chuser 10 and 171 print as hex A and AB, 65535 and
// 40000 overflow a signed 16-bit field, and usb30 and ptype include negatives down to INT32_MIN.
// One name has two colons and the other starts with one. Device numbers count from 0, so device 1
// is the second camera.
const char* const kTwoCameras =
    "camera\n"
    "vendor 0x00FF\n"
    "product 16\n"
    "name Cam A:usb:1\n"
    "sn SN-A\n"
    "chuser 10\n"
    "chiid 1\n"
    "devtype 2\n"
    "usb30 -3\n"
    "ptype -2147483648\n"
    "camera\n"
    "vendor 0x1234\n"
    "product 0xABCD\n"
    "name :leading colon\n"
    "sn SN-B\n"
    "chuser 171\n"
    "chiid 65535\n"
    "devtype 40000\n"
    "usb30 1\n"
    "ptype 7\n";

// Byte offset of a device slot in the block: slot 1 starts at 844 + 588 = 1432. An index one past
// the last slot written gives the end of the written range, as 4 gives 3196. Within a slot the
// tests place product at 0, vendor at 2, the name at 4, ChiID at 516, nDevType at 518, a reserved
// pair at 520, chUser at 522 and SN at 523. The 65 bytes of SN end the slot at 588.
std::size_t slotOffset(std::size_t slot) { return 844 + 588 * slot; }

// Command 1 must store both answers unchanged, sign included, and print the same numbers. The
// block is not refilled between the two cases. Comparing with the parent's bytes still works
// because both runs write the same fields.
TEST_F(CameraE2eTest, ConnectionInfoStoresAndPrintsTheDevicesAnswers) {
    installCameraLibrary(folder);
    writeScenario(folder, kAnnounceUnload + std::string(kTwoCameras));
    const struct {
        const char* name;
        std::wstring device;
        std::int32_t deviceNo;
        std::int32_t isUsb30;
        std::int32_t pType;
        std::string lastLine;
    } cases[] = {
        {"device 1", L"-d1", 1, 1, 7, "IsUSB30 1  PType: 7\n"},
        {"negative answers", L"-d0", 0, -3, INT32_MIN, "IsUSB30 -3  PType: -2147483648\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Start each case without a log, so that the exact comparison below sees the calls of this
        // run alone.
        std::filesystem::remove(folder.path() / L"ORVIZIL_CAM.calls.log");
        const std::string lines =
            "Loading orviCAM_DLL:\nCommand 1  DeviceNo " + std::to_string(c.deviceNo) + "\n" + c.lastLine;

        const RunResult result = run({c.device, L"-c1"});

        EXPECT_EQ(result.exitCode, 0u);
        // The library is unloaded after the last line.
        EXPECT_EQ(result.output, trace(lines + kUnloadAnnouncement));
        std::vector<std::uint8_t> expected = expectedBlock(c.deviceNo, 0, kDone);
        // IsUSB30 is the 32-bit word at 324 and PType the one at 328. These are the only bytes
        // command 1 adds to the writes every run makes.
        putInt32(expected, 324, c.isUsb30);
        putInt32(expected, 328, c.pType);
        EXPECT_EQ(block->bytes(), expected);
        const std::string device = std::to_string(c.deviceNo);
        EXPECT_EQ(readCallLog(folder),
                  (Lines{"load", "ORVI_IsUSB30(" + device + ") -> " + std::to_string(c.isUsb30),
                         "ORVI_GetPType(" + device + ") -> " + std::to_string(c.pType), "unload by FreeLibrary"}));
    }
}

// The answer 1 appears in the call log but nowhere in the trace or the block, so the log is the
// only evidence that the call was made, once and with device 1.
TEST_F(CameraE2eTest, ReadinessCallIsMadeOnceWithTheDeviceNumberAndRecordsNothing) {
    installCameraLibrary(folder);
    writeScenario(folder, kAnnounceUnload + std::string(kTwoCameras));
    const std::string lines = "Loading orviCAM_DLL:\nCommand 2  DeviceNo 1\n";

    const RunResult result = run({L"-d1", L"-c2"});

    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.output, trace(lines + kUnloadAnnouncement));
    // IsUSB30, PType, the slots and the reserved bytes as the parent left them.
    EXPECT_EQ(block->bytes(), expectedBlock(1, 0, kDone));
    EXPECT_EQ(readCallLog(folder), (Lines{"load", "ORVI_IsCameraReady(1) -> 1", "unload by FreeLibrary"}));
}

// Follows two records from the scenario to the printed lines and the raw slot bytes. The whole
// block is compared, so a stray write anywhere in it fails the test.
TEST_F(CameraE2eTest, DeviceListCopiesRecordsIntoTheSlotsByteForByte) {
    installCameraLibrary(folder);
    // "pending 3" makes the simulator answer -1 to the first three ORVI_GetDeviceNum calls, so the
    // command has to ask a fourth time before it gets the count of 2.
    writeScenario(folder, std::string("pending 3\n") + kAnnounceUnload + kTwoCameras);
    const std::string lines =
        "Loading orviCAM_DLL:\n"
        "makeDeviceList\n"
        "makeDeviceList:: detect 2 camera(s)\n"
        "00FF:0010 Cam A chUser A ChiID 1, nDevType 2 SN: SN-A\n"
        "1234:ABCD  chUser AB ChiID 65535, nDevType 40000 SN: SN-B\n"
        "Command 5  DeviceNo 0\n";

    const RunResult result = run({L"-d0", L"-c5"});

    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.output, trace(lines + kUnloadAnnouncement));
    std::vector<std::uint8_t> expected = expectedBlock(0, 0, kDeviceListDone);
    using namespace std::string_literals;
    // Each text through its terminator, the name then cut at its first ':';
    // the bytes behind, the reserved pair and slots 2 and 3 keep the parent's.
    putBytes(expected, slotOffset(0), "\x10\x00\xFF\x00"s);
    // Only the first ':' becomes a terminator. The text behind it, second colon included, stays in
    // the slot, while the trace prints just "Cam A". The s suffix matters: without it the
    // conversion to string_view would stop at the first zero byte.
    putBytes(expected, slotOffset(0) + 4, "Cam A\0usb:1\0"s);
    // Two little-endian 16-bit values, ChiID 1 and nDevType 2. The next write starts at 522, which
    // leaves bytes 520 and 521 at the parent's fill.
    putBytes(expected, slotOffset(0) + 516, "\x01\x00\x02\x00"s);
    // chUser is a single byte holding 10, and the serial with its terminator follows directly at
    // 523.
    putBytes(expected, slotOffset(0) + 522, "\x0A"s + "SN-A\0"s);
    putBytes(expected, slotOffset(1), "\xCD\xAB\x34\x12"s);
    // A name that starts with ':' becomes empty, as its first byte is now the terminator. That is
    // why the trace shows two spaces after 1234:ABCD.
    putBytes(expected, slotOffset(1) + 4, "\0leading colon\0"s);
    // 65535 is FF FF, and 40000 is 0x9C40, stored low byte first as 40 9C.
    putBytes(expected, slotOffset(1) + 516, "\xFF\xFF\x40\x9C"s);
    putBytes(expected, slotOffset(1) + 522, "\xAB"s + "SN-B\0"s);
    EXPECT_EQ(block->bytes(), expected);
    // Three pending answers, then the count, and only then one request for the list.
    EXPECT_EQ(readCallLog(folder),
              (Lines{"load", "ORVI_GetDeviceNum() -> -1", "ORVI_GetDeviceNum() -> -1", "ORVI_GetDeviceNum() -> -1",
                     "ORVI_GetDeviceNum() -> 2", "ORVI_GetDeviceList(&null) -> 2", "unload by FreeLibrary"}));
}

// A 32-bit camera library may export its functions as __stdcall, the callee
// popping its arguments, or as __cdecl, the caller popping them; the x86 build
// ships the simulator both ways (bin/camlib/stdcall/). A call made the wrong
// way leaves the subprogram's stack off by the arguments' size. x64 has one
// convention.
TEST_F(CameraE2eTest, EveryCameraCommandAnswersAlikeWhateverTheCallingConvention) {
    const std::vector<std::wstring> builds =
        kBuiltFor64Bit ? std::vector<std::wstring>{L""} : std::vector<std::wstring>{L"", L"stdcall"};
    struct Answer {
        std::string output;
        std::vector<std::uint8_t> block;
        Lines calls;
    };
    std::vector<std::vector<Answer>> answers;
    for (const std::wstring& build : builds) {
        SCOPED_TRACE(build.empty() ? std::string("cdecl") : utf8(std::wstring_view(build)));
        installCameraLibrary(folder, build);
        writeScenario(folder, kTwoCameras);
        std::vector<Answer>& mine = answers.emplace_back();
        for (const std::wstring command : {L"-c1", L"-c2", L"-c5"}) {
            std::filesystem::remove(folder.path() / L"ORVIZIL_CAM.calls.log");
            block->write(0, before.data(), before.size());
            const RunResult result = run({L"-d1", command});
            EXPECT_EQ(result.exitCode, 0u) << utf8(std::wstring_view(command)) << result.errorOutput;
            mine.push_back({result.output, block->bytes(), readCallLog(folder)});
        }
    }
    // The cdecl build's answers are the ones the other tests pin down.
    EXPECT_EQ(answers.front()[0].calls,
              (Lines{"load", "ORVI_IsUSB30(1) -> 1", "ORVI_GetPType(1) -> 7", "unload by FreeLibrary"}));
    EXPECT_EQ(answers.front()[2].calls.back(), "unload by FreeLibrary");
    for (std::size_t other = 1; other < answers.size(); ++other) {
        for (std::size_t command = 0; command < answers[other].size(); ++command) {
            SCOPED_TRACE("command " + std::to_string(command));
            EXPECT_EQ(answers[other][command].output, answers.front()[command].output);
            EXPECT_EQ(answers[other][command].block, answers.front()[command].block);
            EXPECT_EQ(answers[other][command].calls, answers.front()[command].calls);
        }
    }
}

// Scenario text for numbered cameras: camera i has vendor i + 1, product 2, name "Cam i" and
// serial "Si". The settings left out are expected to read as 0, which cameraLine relies on.
std::string cameras(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "camera\nvendor " + std::to_string(i + 1) + "\nproduct 2\nname Cam " + std::to_string(i) + "\nsn S" +
                std::to_string(i) + "\n";
    }
    return text;
}

// The trace line for camera i of cameras(). The fixed "000" gives the four-digit vendor only while
// i + 1 is a single digit, so i must stay within 0 to 8.
std::string cameraLine(int i) {
    return "000" + std::to_string(i + 1) + ":0002 Cam " + std::to_string(i) + " chUser 0 ChiID 0, nDevType 0 SN: S" +
           std::to_string(i) + "\n";
}

// The printed count is the library's own, even when it is 6 or -1, but records are printed and
// stored for at most four cameras. A zero or negative count or a null list leaves every slot
// alone, and the command still reports success.
TEST_F(CameraE2eTest, DeviceListWritesAtMostFourSlotsAndNoneWithoutAList) {
    const struct {
        const char* name;
        std::wstring variant;
        std::string scenario;
        std::string countAndDevices;
        std::size_t slotsWritten;
    } cases[] = {
        {"no camera", L"", "", "makeDeviceList:: detect 0 camera(s)\n", 0},
        {"six cameras", L"", cameras(6),
         "makeDeviceList:: detect 6 camera(s)\n" + cameraLine(0) + cameraLine(1) + cameraLine(2) + cameraLine(3), 4},
        {"count -1 from the list", L"without-GetDeviceNum", cameras(2) + "count -1\n",
         "makeDeviceList:: detect -1 camera(s)\n", 0},
        {"null record pointer", L"", cameras(2) + "fault null-list\n", "makeDeviceList:: detect 2 camera(s)\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installCameraLibrary(folder, c.variant);
        writeScenario(folder, c.scenario);
        // Put the parent's fill back, or slots written by the six-camera case would look like
        // writes of the cases after it.
        block->write(0, before.data(), before.size());

        const RunResult result = run({L"-c5"});

        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(result.output,
                  trace("Loading orviCAM_DLL:\nmakeDeviceList\n" + c.countAndDevices + "Command 5  DeviceNo 0\n"));
        const std::vector<std::uint8_t> after = block->bytes();
        const std::vector<std::uint8_t> expected = expectedBlock(0, 0, kDeviceListDone);
        const std::size_t firstUnwritten = slotOffset(c.slotsWritten);
        // Everything before the first slot must match in full, including the IsUSB30 and PType
        // words, which command 5 leaves untouched.
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + slotOffset(0), expected.begin()));
        // From the first unwritten slot to the end of the block the parent's bytes must remain.
        // With no slots written, this and the check above cover the whole block.
        EXPECT_TRUE(std::equal(after.begin() + firstUnwritten, after.end(), expected.begin() + firstUnwritten));
        if (c.slotsWritten == 4) {
            // The ranges above skip the slots that were written, so this shows that the fourth one
            // was filled: camera index 3 has vendor 3 + 1 = 4.
            EXPECT_EQ(block->block()->devices[3].vendorId, 4);
        }
    }
}

// The simulator fills one camera's name and the other's serial to the end without a terminator.
// The subprogram must keep one byte less than the field and terminate it itself.
TEST_F(CameraE2eTest, UnterminatedTextsAreCutToTheirField) {
    installCameraLibrary(folder);
    writeScenario(folder, cameras(2) + "fault unterminated-name 0\nfault unterminated-sn 1\n");
    // "Cam 0" is 5 characters, so 506 fill characters make 511, and the terminator takes the last
    // of the field's 512 bytes. The serial below works the same way: 2 + 62 = 64 of 65.
    const std::string name = "Cam 0" + std::string(511 - 5, '=');
    const std::string serial = "S1" + std::string(64 - 2, '=');

    const RunResult result = run({L"-c5"});

    const std::string first = "0001:0002 " + name + " chUser 0 ChiID 0, nDevType 0 SN: S0\n";
    const std::string second = "0002:0002 Cam 1 chUser 0 ChiID 0, nDevType 0 SN: " + serial + "\n";
    const std::string lines = "Loading orviCAM_DLL:\nmakeDeviceList\nmakeDeviceList:: detect 2 camera(s)\n" + first +
                              second + "Command 5  DeviceNo 0\n";
    EXPECT_EQ(result.output, trace(lines));
    const SharedBlock after = *block->block();
    // The explicit length takes in the whole field, so the terminator's position is checked along
    // with the text.
    EXPECT_EQ(std::string(after.devices[0].name, 512), name + '\0');
    EXPECT_EQ(std::string(after.devices[1].SN, 65), serial + '\0');
    // Nothing written past slot 1's SN, the last byte it may write.
    const std::vector<std::uint8_t> bytes = block->bytes();
    EXPECT_TRUE(std::equal(bytes.begin() + slotOffset(2), bytes.end(), before.begin() + slotOffset(2)));
}

// Each case removes one export or all of them. -1414812757 in the expected lines is the parent's
// 0xABABABAB read as a signed word: command 1 prints what the block holds when no call has stored
// an answer. For command 5 the count comes from whichever of the two calls remains, and is 0 with
// neither.
TEST_F(CameraE2eTest, EachMissingExportIsSkippedAndTheCommandStillSucceeds) {
    const struct {
        const char* name;
        std::wstring variant;
        std::wstring command;
        std::string lines;
        Lines calls;  // between "load" and the unload line
        std::int32_t isUsb30;
        std::int32_t pType;
        std::u16string_view status;
    } cases[] = {
        // clang-format off
        {"without IsUSB30", L"without-IsUSB30", L"-c1",
         "Command 1  DeviceNo 1\nIsUSB30 -1414812757  PType: 7\n", {"ORVI_GetPType(1) -> 7"}, kUntouchedWord, 7,
         kDone},
        {"without GetPType", L"without-GetPType", L"-c1", "Command 1  DeviceNo 1\nIsUSB30 1  PType: -1414812757\n",
         {"ORVI_IsUSB30(1) -> 1"}, 1, kUntouchedWord, kDone},
        {"without IsCameraReady", L"without-IsCameraReady", L"-c2", "Command 2  DeviceNo 1\n", {}, kUntouchedWord,
         kUntouchedWord, kDone},
        {"without GetDeviceNum: no wait", L"without-GetDeviceNum", L"-c5",
         "makeDeviceList\nmakeDeviceList:: detect 2 camera(s)\n"
         "00FF:0010 Cam A chUser A ChiID 1, nDevType 2 SN: SN-A\n"
         "1234:ABCD  chUser AB ChiID 65535, nDevType 40000 SN: SN-B\nCommand 5  DeviceNo 1\n",
         {"ORVI_GetDeviceList(&null) -> 2"}, kUntouchedWord, kUntouchedWord, kDeviceListDone},
        {"without GetDeviceList: the count alone", L"without-GetDeviceList", L"-c5",
         "makeDeviceList\nmakeDeviceList:: detect 2 camera(s)\nCommand 5  DeviceNo 1\n",
         {"ORVI_GetDeviceNum() -> -1", "ORVI_GetDeviceNum() -> 2"}, kUntouchedWord, kUntouchedWord, kDeviceListDone},
        {"without exports, command 1", L"without-exports", L"-c1",
         "Command 1  DeviceNo 1\nIsUSB30 -1414812757  PType: -1414812757\n", {}, kUntouchedWord, kUntouchedWord,
         kDone},
        {"without exports, command 2", L"without-exports", L"-c2", "Command 2  DeviceNo 1\n", {}, kUntouchedWord,
         kUntouchedWord, kDone},
        {"without exports, command 5: count 0", L"without-exports", L"-c5",
         "makeDeviceList\nmakeDeviceList:: detect 0 camera(s)\nCommand 5  DeviceNo 1\n", {}, kUntouchedWord,
         kUntouchedWord, kDeviceListDone},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installCameraLibrary(folder, c.variant);
        // One pending answer shows whether the command waits: with ORVI_GetDeviceNum present the
        // log has -1 and then 2, without it the list is requested at once.
        writeScenario(folder, std::string("pending 1\n") + kAnnounceUnload + kTwoCameras);
        std::filesystem::remove(folder.path() / L"ORVIZIL_CAM.calls.log");
        // Needed between cases: the first one stores PType 7, while the second expects that word
        // untouched.
        block->write(0, before.data(), before.size());
        const std::string lines = "Loading orviCAM_DLL:\n" + c.lines;

        const RunResult result = run({L"-d1", c.command});

        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(result.output, trace(lines + kUnloadAnnouncement));
        const SharedBlock after = *block->block();
        EXPECT_EQ(after.resultCode, 0);
        EXPECT_EQ(after.successFlag, 1);
        EXPECT_EQ(statusText(after), c.status);
        EXPECT_EQ(after.IsUSB30, c.isUsb30);
        EXPECT_EQ(after.PType, c.pType);
        EXPECT_EQ(readCallLog(folder), loadCallsUnload(c.calls, "unload by FreeLibrary"));
    }
}

// The library is installed, so an empty log means it was not loaded rather than not found. The log
// is kept across the loop, which lets the one check at the end cover all three commands.
TEST_F(CameraE2eTest, OtherCommandNumbersNeverLoadTheLibrary) {
    installCameraLibrary(folder);
    for (const std::wstring command : {L"-c0", L"-c6", L"-c9"}) {
        SCOPED_TRACE(utf8(std::wstring_view(command)));
        const RunResult result = run({command});
        EXPECT_EQ(result.output, trace("Error!\n"));
    }
    EXPECT_EQ(readCallLog(folder), Lines{});
}

TEST_F(CameraE2eTest, MalformedScenarioIsReportedOnceAndMeansNoCameras) {
    installCameraLibrary(folder);
    writeScenario(folder, "# two settings, the second one wrong\r\npending 2\r\npending soon\r\ncamera\r\n");

    const RunResult result = run({L"-c5"});

    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\nmakeDeviceList\nmakeDeviceList:: detect 0 camera(s)\n"
                                   "Command 5  DeviceNo 0\n"));
    // The comparison covers all of standard error, so a second report of the same mistake would
    // fail here. The command itself still ends with exit code 0 and the success status.
    EXPECT_EQ(result.errorOutput,
              "ORVIZIL_CAM.dll: ORVIZIL_CAM.scenario:3: pending needs a number from 0 to 2147483647, not \"soon\"; "
              "answering as if no camera were connected\n");
    EXPECT_EQ(statusText(*block->block()), kDeviceListDone);
}

}  // namespace
}  // namespace camsub::e2e
