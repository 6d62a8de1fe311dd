/*
 * Runs commands 1 and 2 from command-line arguments to the shared block against a scripted camera
 * library, and also covers a library that fails to load. Each case picks the exports the library
 * offers, scripts its answers, runs once, then compares console text, library calls and block
 * contents. The shared block starts with known filler rather than zeros, so a word the run never
 * wrote shows up both in the block and in the printed summary. The call-order tests compare the
 * whole log, so an added, dropped or moved platform call fails them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "camera_run.h"
#include "text/utf8.h"

namespace camsub::testing {
namespace {

using platform::fake::CallLog;

// A missing export is not an error here: every row, even the one with neither export, must end
// with resultCode 0, successFlag 1 and the same status text. Only the word belonging to the
// missing export keeps its old content.
TEST(ConnectionInfo, StoresAndPrintsWhatTheLibraryAnswers) {
    struct Case {
        const char* name;
        unsigned exports;
        std::int32_t isUsb30;
        std::int32_t pType;
        std::u16string_view device;
        std::int32_t storedIsUsb30;
        std::int32_t storedPType;
        CallLog libraryCalls;
        std::string lastLines;
    };
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // The filler word prints as -1515870811, which is four 0xA5 bytes read as a signed 32-bit
    // number. The kMin row shows that the lowest 32-bit value is stored and printed unchanged, and
    // that a negative answer does not count as a failure.
    const Case cases[] = {
        // clang-format off
        {"both exports", kAllExports, 1, 7, u"-d0", 1, 7, {"ORVI_IsUSB30(0)", "ORVI_GetPType(0)"},
         "Command 1  DeviceNo 0\nIsUSB30 1  PType: 7\n"},
        {"negative answers", kAllExports, -1, kMin, u"-d9", -1, kMin, {"ORVI_IsUSB30(9)", "ORVI_GetPType(9)"},
         "Command 1  DeviceNo 9\nIsUSB30 -1  PType: -2147483648\n"},
        {"no GetPType", kAllExports & ~kGetPType, 1, 7, u"-d3", 1, kUntouchedWord, {"ORVI_IsUSB30(3)"},
         "Command 1  DeviceNo 3\nIsUSB30 1  PType: -1515870811\n"},
        {"no IsUSB30", kAllExports & ~kIsUsb30, 1, 7, u"-d3", kUntouchedWord, 7, {"ORVI_GetPType(3)"},
         "Command 1  DeviceNo 3\nIsUSB30 -1515870811  PType: 7\n"},
        {"neither", kIsCameraReady | kGetDeviceNum | kGetDeviceList, 1, 7, u"-d3", kUntouchedWord, kUntouchedWord, {},
         "Command 1  DeviceNo 3\nIsUSB30 -1515870811  PType: -1515870811\n"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRun run(c.exports);
        // Both answers are scripted even where the export is masked out, so the "no GetPType" row
        // would show 7 instead of the filler if the run got the value some other way.
        run.library.script.isUsb30 = c.isUsb30;
        run.library.script.pType = c.pType;

        EXPECT_EQ(run.run({c.device, u"-c1", u"-s", u"blk"}), ExitCode::BlockReached);

        EXPECT_EQ(run.fake.console.output, "Opening shared memory: blk\nLoading orviCAM_DLL:\n" + c.lastLines);
        EXPECT_EQ(run.libraryCalls(), c.libraryCalls);
        const SharedBlock& block = run.block();
        EXPECT_EQ(block.IsUSB30, c.storedIsUsb30);
        EXPECT_EQ(block.PType, c.storedPType);
        EXPECT_EQ(block.resultCode, 0);
        EXPECT_EQ(block.successFlag, 1);
        EXPECT_EQ(std::u16string(block.statusText), u"処理完了");
        // Both query words are allowed to change in every row, so this check cannot tell whether a
        // missing export left its word alone; the two comparisons with the stored values do that.
        EXPECT_EQ(run.firstChangeOutside({kHeaderWords, kIsUsb30Word, kPTypeWord, kStatusText}), -1);
        run.expectLibraryLifecycle();
    }
}

// The log also fixes the teardown: the summary is printed first, then the library is freed, the
// view unmapped and the mapping handle closed.
TEST(ConnectionInfo, LooksUpBothExportsBeforeCallingEither) {
    CameraRun run(kAllExports);
    run.run({u"-c1", u"-s", u"blk"});
    EXPECT_EQ(run.fake.calls,
              (CallLog{"stdout:Opening shared memory: blk\n", "OpenFileMapping(blk)", "MapViewOfFile(3196)",
                       "stdout:Loading orviCAM_DLL:\n", "LoadLibrary(ORVIZIL_CAM.dll)", "GetProcAddress(ORVI_IsUSB30)",
                       "GetProcAddress(ORVI_GetPType)", "ORVI_IsUSB30(0)", "ORVI_GetPType(0)",
                       "stdout:Command 1  DeviceNo 0\n", "stdout:IsUSB30 0  PType: 0\n", "FreeLibrary",
                       "UnmapViewOfFile", "CloseHandle(mapping)"}));
}

// Without -s there is no "Opening shared memory" line, and the summary shows 0 where a shared
// block would show what it held before.
TEST(ConnectionInfo, InAPrivateBlockUnwrittenWordsPrintAsZero) {
    CameraRun run(kNoExports);
    EXPECT_EQ(run.run({u"-d5", u"-c1"}), ExitCode::BlockReached);
    EXPECT_EQ(run.fake.console.output, "Loading orviCAM_DLL:\nCommand 1  DeviceNo 5\nIsUSB30 0  PType: 0\n");
}

TEST(CameraReady, CallsTheLibraryOnceAndRecordsNothing) {
    struct Case {
        const char* name;
        unsigned exports;
        CallLog libraryCalls;
    };
    const Case cases[] = {
        {"with the export", kAllExports, {"ORVI_IsCameraReady(4)"}},
        {"without it", kAllExports & ~kIsCameraReady, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRun run(c.exports);

        EXPECT_EQ(run.run({u"-d4", u"-c2", u"-s", u"blk"}), ExitCode::BlockReached);

        EXPECT_EQ(run.fake.console.output, "Opening shared memory: blk\nLoading orviCAM_DLL:\nCommand 2  DeviceNo 4\n");
        EXPECT_EQ(run.libraryCalls(), c.libraryCalls);
        EXPECT_EQ(run.block().resultCode, 0);
        EXPECT_EQ(run.block().successFlag, 1);
        EXPECT_EQ(std::u16string(run.block().statusText), u"処理完了");
        // IsUSB30, PType and the device slots stay as the parent left them.
        EXPECT_EQ(run.firstChangeOutside({kHeaderWords, kStatusText}), -1);
        run.expectLibraryLifecycle();
    }
}

TEST(CameraLibraryBinding, LoadFailureWritesMinusOneAndPrintsNoSummary) {
    for (const std::u16string_view command : {u"-c1", u"-c2", u"-c5"}) {
        SCOPED_TRACE(encodeUtf8(command));
        CameraRun run(kAllExports);
        // With no library available LoadLibrary fails, although the fixture was built with all
        // exports.
        run.fake.libraries.available.clear();

        EXPECT_EQ(run.run({u"-d1", command, u"-s", u"blk"}), ExitCode::BlockReached);

        EXPECT_EQ(run.fake.console.output, "Opening shared memory: blk\nLoading orviCAM_DLL:\nLoading DLL Error!\n");
        const SharedBlock& block = run.block();
        EXPECT_EQ(block.resultCode, -1);
        EXPECT_EQ(block.successFlag, 0);
        // The device number from -d1 is in the block even though the load failed, so the header is
        // filled in on this path too.
        EXPECT_EQ(block.DeviceNo, 1);
        EXPECT_EQ(std::u16string(block.statusText), u"DLLロード失敗");
        EXPECT_EQ(run.firstChangeOutside({kHeaderWords, kStatusText}), -1);
        // No FreeLibrary appears because nothing was loaded, but the view and the mapping are
        // still released.
        EXPECT_EQ(run.fake.calls,
                  (CallLog{"stdout:Opening shared memory: blk\n", "OpenFileMapping(blk)", "MapViewOfFile(3196)",
                           "stdout:Loading orviCAM_DLL:\n", "LoadLibrary(ORVIZIL_CAM.dll)",
                           "stdout:Loading DLL Error!\n", "UnmapViewOfFile", "CloseHandle(mapping)"}));
    }
}

}  // namespace
}  // namespace camsub::testing
