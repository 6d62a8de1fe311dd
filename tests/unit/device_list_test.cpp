/*
 * Runs command 5, which asks the camera library for a device count and a list, prints a line per
 * camera and copies the records into the shared block's slots. The table varies the two answers
 * and the available exports independently, since the printed count comes from the list call when
 * that export exists and from the count call otherwise. Expected output, library calls and changed
 * byte ranges are checked together, so a camera printed but not stored, or the reverse, fails. The
 * last two tests fix the lookup order and the polling interval.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "camera_run.h"

namespace camsub::testing {
namespace {

using platform::fake::CallLog;

// Fields run product id, vendor id, name, ChiID, nDevType, chUser, SN. The printed line puts the
// vendor first, so 0x0010, 0x00FF becomes "00FF:0010".
const std::vector<RecordFields> kSixCameras = {
    {0x0010, 0x00FF, "Cam A:usb:1", 1, 2, 10, "SN-A"}, {0xABCD, 0x1234, ":leading colon", 65535, 40000, 171, "SN-B"},
    {0x0001, 0x0002, "No colon", 3, 4, 0, ""},         {0xFFFF, 0xF00D, "Fourth", 0, 0, 0xFF, "SN-D"},
    {0x0005, 0x0005, "Fifth", 5, 5, 5, "SN-E"},        {0x0006, 0x0006, "Sixth", 6, 6, 6, "SN-F"},
};
const std::string kLine0 = "00FF:0010 Cam A chUser A ChiID 1, nDevType 2 SN: SN-A\n";
// The name starts with a colon, so its printed part is empty and two spaces follow the ids; chUser
// 171 prints as hexadecimal AB.
const std::string kLine1 = "1234:ABCD  chUser AB ChiID 65535, nDevType 40000 SN: SN-B\n";
const std::string kLine2 = "0002:0001 No colon chUser 0 ChiID 3, nDevType 4 SN: \n";
const std::string kLine3 = "F00D:FFFF Fourth chUser FF ChiID 0, nDevType 0 SN: SN-D\n";

// Storing stops at four cameras while the count line still reports the full number: six cameras
// print "detect 6" followed by four lines and fill four slots.
TEST(MakeDeviceList, CountsCopiesAndPrintsUpToFourCameras) {
    struct Case {
        const char* name;
        unsigned exports;
        std::vector<std::int32_t> deviceNumAnswers;
        std::int32_t listCount;
        std::size_t records;  // of kSixCameras handed back; 0 hands back a null pointer
        std::string lines;    // between "makeDeviceList\n" and the summary line
        std::size_t slotsWritten;
        CallLog libraryCalls;
    };
    const std::string detect2 = "makeDeviceList:: detect 2 camera(s)\n";
    const CallLog countThenList{"ORVI_GetDeviceNum()", "ORVI_GetDeviceList(&null)"};
    // A count of -1 means wait 100 ms and ask again, so the answers -1, -1, -1, 2 give four calls
    // with three sleeps between them. A list count of -1 is printed as it is and copies nothing.
    // Without GetDeviceNum the scripted -1 is never read, so there is no wait.
    const Case cases[] = {
        // clang-format off
        {"no camera", kAllExports, {0}, 0, 0, "makeDeviceList:: detect 0 camera(s)\n", 0, countThenList},
        {"two cameras", kAllExports, {2}, 2, 2, detect2 + kLine0 + kLine1, 2, countThenList},
        {"six cameras, four copied", kAllExports, {6}, 6, 6,
         "makeDeviceList:: detect 6 camera(s)\n" + kLine0 + kLine1 + kLine2 + kLine3, 4, countThenList},
        {"list count below the records", kAllExports, {2}, 1, 2, "makeDeviceList:: detect 1 camera(s)\n" + kLine0, 1,
         countThenList},
        {"list answers -1", kAllExports, {2}, -1, 2, "makeDeviceList:: detect -1 camera(s)\n", 0, countThenList},
        {"count polled three times", kAllExports, {-1, -1, -1, 2}, 2, 2, detect2 + kLine0 + kLine1, 2,
         {"ORVI_GetDeviceNum()", "Sleep(100)", "ORVI_GetDeviceNum()", "Sleep(100)", "ORVI_GetDeviceNum()",
          "Sleep(100)", "ORVI_GetDeviceNum()", "ORVI_GetDeviceList(&null)"}},
        {"null record pointer", kAllExports, {2}, 2, 0, detect2, 0, countThenList},
        {"no GetDeviceNum: no wait", kAllExports & ~kGetDeviceNum, {-1}, 2, 2, detect2 + kLine0 + kLine1, 2,
         {"ORVI_GetDeviceList(&null)"}},
        {"no GetDeviceList: the count without a list", kAllExports & ~kGetDeviceList, {-1, 3}, 3, 3,
         "makeDeviceList:: detect 3 camera(s)\n", 0, {"ORVI_GetDeviceNum()", "Sleep(100)", "ORVI_GetDeviceNum()"}},
        {"neither: count 0", kIsUsb30 | kGetPType | kIsCameraReady, {5}, 5, 5, "makeDeviceList:: detect 0 camera(s)\n",
         0, {}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRun run(c.exports);
        // The script keeps only a pointer to these records, so they must outlive the run below.
        const DeviceRecords records({kSixCameras.begin(), kSixCameras.begin() + static_cast<long>(c.records)});
        run.library.script.deviceNumAnswers = c.deviceNumAnswers;
        run.library.script.listCount = c.listCount;
        // The null row still reports two cameras, but no line is printed and no slot is written.
        run.library.script.records = c.records == 0 ? nullptr : records.data();

        EXPECT_EQ(run.run({u"-c5", u"-s", u"blk"}), ExitCode::BlockReached);

        EXPECT_EQ(run.fake.console.output, "Opening shared memory: blk\nLoading orviCAM_DLL:\nmakeDeviceList\n" +
                                               c.lines + "Command 5  DeviceNo 0\n");
        EXPECT_EQ(run.libraryCalls(), c.libraryCalls);
        const SharedBlock& block = run.block();
        EXPECT_EQ(block.resultCode, 0);
        EXPECT_EQ(block.successFlag, 1);
        EXPECT_EQ(std::u16string(block.statusText), u"orviZIL デバイスリスト取得完了");
        std::vector<ByteRange> written{kHeaderWords, kStatusText};
        // Only the slots this row should fill may change; with two cameras, a write to the third
        // slot would be reported below.
        for (std::size_t slot = 0; slot < c.slotsWritten; ++slot) written.push_back(slotRange(slot));
        // Slots beyond the count, IsUSB30, PType and the reserved bytes as the parent left them.
        EXPECT_EQ(run.firstChangeOutside(written), -1);
        run.expectLibraryLifecycle();
    }
}

TEST(MakeDeviceList, LooksUpBothExportsBeforeAnyCall) {
    CameraRun run(kAllExports);
    run.run({u"-c5", u"-s", u"blk"});
    EXPECT_EQ(run.fake.calls,
              (CallLog{"stdout:Opening shared memory: blk\n", "OpenFileMapping(blk)", "MapViewOfFile(3196)",
                       "stdout:Loading orviCAM_DLL:\n", "LoadLibrary(ORVIZIL_CAM.dll)", "stdout:makeDeviceList\n",
                       "GetProcAddress(ORVI_GetDeviceList)", "GetProcAddress(ORVI_GetDeviceNum)", "ORVI_GetDeviceNum()",
                       "ORVI_GetDeviceList(&null)", "stdout:makeDeviceList:: detect 0 camera(s)\n",
                       "stdout:Command 5  DeviceNo 0\n", "FreeLibrary", "UnmapViewOfFile", "CloseHandle(mapping)"}));
}

// Fifty answers of -1 followed by 0 make 51 calls and 50 sleeps of 100 ms, which is 5000 ms on the
// fake clock, so the test itself does not wait.
TEST(MakeDeviceList, PollsEveryHundredMillisecondsForAsLongAsItTakes) {
    CameraRun run(kAllExports);
    run.library.script.deviceNumAnswers.assign(50, -1);
    run.library.script.deviceNumAnswers.push_back(0);
    run.run({u"-c5", u"-s", u"blk"});
    EXPECT_EQ(run.library.deviceNumCalls, 51u);
    EXPECT_EQ(run.fake.clock.elapsedMilliseconds, 5000u);
}

}  // namespace
}  // namespace camsub::testing
