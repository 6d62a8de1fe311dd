// The run's note, which the fault report reads: every camera-library call is
// made with its export named, and nothing is named between calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_run.h"

namespace camsub::testing {
namespace {

TEST(RunNote, NamesEachExportForExactlyAsLongAsItsCall) {
    const struct {
        const char* name;
        std::vector<std::u16string_view> arguments;
        std::int32_t command;
        std::int32_t device;
        std::vector<std::string> noted;
    } cases[] = {
        // clang-format off
        {"command 1", {u"-d3", u"-c1", u"-s", u"blk"}, 1, 3, {"ORVI_IsUSB30", "ORVI_GetPType"}},
        {"command 2", {u"-d9", u"-c2", u"-s", u"blk"}, 2, 9, {"ORVI_IsCameraReady"}},
        {"command 5, count pending twice", {u"-c5", u"-s", u"blk"}, 5, 0,
         {"ORVI_GetDeviceNum", "ORVI_GetDeviceNum", "ORVI_GetDeviceNum", "ORVI_GetDeviceList"}},
        {"not a command", {u"-d7", u"-c8", u"-s", u"blk"}, 8, 7, {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRun run(kAllExports);
        run.library.script.deviceNumAnswers = {-1, -1, 0};

        run.run(c.arguments);

        EXPECT_EQ(run.library.notedAtCalls, c.noted);
        EXPECT_EQ(run.fake.note.cameraExport(), nullptr);
        EXPECT_EQ(run.fake.noteRecord.cameraExport, CAMSUB_RUN_NOTE_NO_EXPORT);
        EXPECT_EQ(run.fake.noteRecord.command, c.command);
        EXPECT_EQ(run.fake.noteRecord.device, c.device);
    }
}

}  // namespace
}  // namespace camsub::testing
