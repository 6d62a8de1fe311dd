// What a recording of a real library adds to a scenario, replayed for real:
// absent exports, a list count of its own, raw record bytes, and a record
// array that ends early.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camera_e2e_fixture.h"
#include "scenario/hex_bytes.h"
#include "winapi/scoped_handle.h"

namespace camsub::e2e {
namespace {

// The size and the names come from two macros that have to agree: surplus names do not compile,
// but missing ones would leave null pointers that the loops below use as strings.
const char* const kExports[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;

std::string hexOf(std::string_view bytes) {
    return scenario::hexBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A whole record: vendor 0x0102, product 0x0304, ChiID 5, nDevType 6, chUser 7.
std::string rawRecord(std::string_view name, std::string_view serial) {
    // The filler 0x5A marks the bytes that no field sets, so they travel through the recording as
    // recognisable non-zero bytes.
    std::string record(CAMSUB_DEVICE_RECORD_SIZE, '\x5A');
    // Stores the low byte first: 0x0304 becomes 04 03.
    const auto put16 = [&record](std::size_t offset, unsigned value) {
        record[offset] = static_cast<char>(value & 0xFF);
        record[offset + 1] = static_cast<char>(value >> 8);
    };
    put16(CAMSUB_RECORD_PRODUCT_ID_OFFSET, 0x0304);
    put16(CAMSUB_RECORD_VENDOR_ID_OFFSET, 0x0102);
    put16(CAMSUB_RECORD_CHI_ID_OFFSET, 5);
    put16(CAMSUB_RECORD_DEV_TYPE_OFFSET, 6);
    record[CAMSUB_RECORD_CH_USER_OFFSET] = 7;
    // Replacing as many bytes as are inserted keeps the record's size. The view carries its
    // length, so zero bytes inside the name are copied too. A text longer than its field would run
    // into the bytes behind it, and no terminator is added.
    record.replace(CAMSUB_RECORD_NAME_OFFSET, name.size(), name);
    record.replace(CAMSUB_RECORD_SN_OFFSET, serial.size(), serial);
    return record;
}

TEST_F(CameraE2eTest, AbsentExportsAreNotFoundByNameInAnyCombination) {
    const std::vector<std::vector<std::string>> combinations = {
        {CAMSUB_EXPORT_IS_USB30},
        {CAMSUB_EXPORT_GET_PTYPE, CAMSUB_EXPORT_GET_DEVICE_LIST},
        {CAMSUB_EXPORT_IS_USB30, CAMSUB_EXPORT_IS_CAMERA_READY, CAMSUB_EXPORT_GET_DEVICE_NUM},
        {std::begin(kExports), std::end(kExports)},
    };
    for (const std::vector<std::string>& absent : combinations) {
        // Declared before the module, so the library is unloaded first and the folder can then be
        // deleted; Windows does not delete a DLL that is still loaded.
        const TestFolder library;
        library.copyFromBin(kCameraLibrary);
        std::string scenario = "camera\nusb30 1\nptype 7\n";
        for (const std::string& name : absent) scenario += "absent " + name + "\n";
        writeScenario(library, scenario);
        SCOPED_TRACE(scenario);

        // The simulator is loaded into the test process itself. The flag, used with a full path,
        // makes Windows look for the library's own dependencies in its folder.
        const winapi::ScopedModule module(
            ::LoadLibraryExW((library.path() / kCameraLibrary).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        ASSERT_TRUE(module.valid());
        for (const char* name : kExports) {
            const bool isAbsent = std::find(absent.begin(), absent.end(), name) != absent.end();
            // Checked in both directions: the absent names must give null and the remaining ones
            // must still be found.
            EXPECT_EQ(::GetProcAddress(module.get(), name) == nullptr, isAbsent) << name;
        }
    }

    // The subprogram sees the same: no IsUSB30, so its word keeps the parent's bytes.
    installCameraLibrary(folder);
    writeScenario(folder, "camera\nusb30 1\nptype 7\nabsent ORVI_IsUSB30\n");
    const RunResult result = run({L"-c1"});
    // -1414812757 is 0xABABABAB read as a signed 32-bit number, the fill that the parent put into
    // the block. PType still answers 7, so one absent export does not stop the other.
    EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\nCommand 1  DeviceNo 0\nIsUSB30 -1414812757  PType: 7\n"));
}

TEST_F(CameraE2eTest, RecordedListsReplayTheirCountRawBytesAndReadableEnd) {
    // Non-text bytes in the name, bytes behind both terminators, an unterminated serial.
    const std::string name = std::string("N\x80\xFF", 3) + '\0' + "behind";
    // The serial number fills its field completely, leaving no room for a terminator.
    const std::string serial(CAMSUB_RECORD_SN_SIZE, 'S');
    const std::string record = rawRecord(name, serial);
    const std::string camera = "camera\nrecord " + hexOf(record) + "\n";
    const std::string deviceLine =
        "0102:0304 " + std::string("N\x80\xFF", 3) + " chUser 7 ChiID 5, nDevType 6 SN: " + std::string(64, 'S') + "\n";
    // A record is 590 bytes, so list-bytes 1180 ends after two: two lines are printed and reading
    // the third crashes. 590 plus the name's offset plus 1 leaves one readable byte of the second
    // name, so only the first line appears. The short record gives product 0x000A, vendor 0x000B
    // and "Cam"; the bytes it leaves out read as 0xCC, which makes 52428 (0xCCCC) of each 16-bit
    // field.
    const struct {
        const char* name;
        std::string scenario;
        ChildEnd end;
        std::string lines;
    } cases[] = {
        // clang-format off
        {"raw records, list count above the polled count", "pending 1\ncount 1\nlist-count 2\n" + camera + camera,
         ChildEnd::Exited, "makeDeviceList:: detect 2 camera(s)\n" + deviceLine + deviceLine + "Command 5  DeviceNo 0\n"},
        {"list count above the readable records", "list-count 3\n" + camera + camera + "list-bytes 1180\n",
         ChildEnd::Crashed, "makeDeviceList:: detect 3 camera(s)\n" + deviceLine + deviceLine},
        {"array ends inside the second record's name",
         camera + camera + "list-bytes " + std::to_string(590 + CAMSUB_RECORD_NAME_OFFSET + 1) + "\n",
         ChildEnd::Crashed, "makeDeviceList:: detect 2 camera(s)\n" + deviceLine},
        {"pointer to nothing readable", camera + "list-bytes 0\n", ChildEnd::Crashed,
         "makeDeviceList:: detect 1 camera(s)\n"},
        {"short record, the rest unset", "camera\nrecord 00000A000B0043616D00\n", ChildEnd::Exited,
         "makeDeviceList:: detect 1 camera(s)\n000B:000A Cam chUser CC ChiID 52428, nDevType 52428 SN: " +
             std::string(64, '\xCC') + "\nCommand 5  DeviceNo 0\n"},
        // clang-format on
    };
    installCameraLibrary(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one folder. The scenario is replaced before each run, and each run is a
        // new process that loads the library afresh.
        writeScenario(folder, c.scenario);
        block->write(0, before.data(), before.size());

        // No case hangs: a crash under a loaded Wine may take seconds to end the run.
        const RunResult result = run({L"-c5"});

        EXPECT_EQ(result.end, c.end) << processEndName(result.end);
        // Output from a crashed run may be followed by Wine's report, which is cut off here.
        // Without a report find returns npos, and substr keeps the whole text.
        EXPECT_EQ(result.output.substr(0, result.output.find("Unhandled exception: ")),
                  trace("Loading orviCAM_DLL:\nmakeDeviceList\n" + c.lines));
    }
    // Bytes behind the name's terminator never reach the slot: it keeps the parent's.
    writeScenario(folder, camera);
    block->write(0, before.data(), before.size());
    run({L"-c5"});
    const SharedBlock after = *block->block();
    // Five bytes are compared: the three of the name, its terminator, and 0xAB from the parent's
    // fill where the record has the "b" of "behind". The explicit length is needed because the
    // text contains a zero byte.
    EXPECT_EQ(std::string(after.devices[0].name, 5), std::string("N\x80\xFF\0\xAB", 5));
}

// Both runs add to the same log, so the lines appear in the order of the runs. Each run asks only
// the device chosen with -d, and a negative answer is logged with its sign.
TEST_F(CameraE2eTest, ReadinessAnswersAreLogged) {
    installCameraLibrary(folder);
    writeScenario(folder, "camera\nready 0\ncamera\nready -7\n");
    run({L"-d0", L"-c2"});
    run({L"-d1", L"-c2"});
    EXPECT_EQ(readCallLog(folder),
              (std::vector<std::string>{"load", "ORVI_IsCameraReady(0) -> 0", "unload by FreeLibrary", "load",
                                        "ORVI_IsCameraReady(1) -> -7", "unload by FreeLibrary"}));
}

TEST_F(CameraE2eTest, RecordedSettingsThatContradictAreRejected) {
    // Each report starts with the number of the scenario line at fault. The limits are missed by
    // one: 2 * 591 digits make 591 bytes, and list-bytes 591 exceeds the single camera's 590.
    // Digits are taken in pairs, so "0A0" is reported for the "0" left over.
    const struct {
        const char* name;
        std::string scenario;
        std::string report;
    } cases[] = {
        // clang-format off
        {"field after record", "camera\nrecord 00\nname A\n", "3: name on a camera given by record"},
        {"record after field", "camera\nname A\nrecord 00\n", "3: record follows a record field"},
        {"odd digits", "camera\nrecord 0A0\n", "2: record needs pairs of hexadecimal digits, not \"0\""},
        {"too long", "camera\nrecord " + std::string(2 * 591, '0') + "\n", "2: record is longer than 590 bytes"},
        {"beyond the records", "camera\nlist-bytes 591\n", "2: list-bytes 591 is more than the 590 bytes of the "
                                                            "cameras' records"},
        {"unknown export", "absent ORVI_Open\n", "1: absent needs an export name, not \"ORVI_Open\""},
        {"unterminated raw record", "camera\nrecord 00\nfault unterminated-sn 0\n", "3: camera 0 is given by record"},
        // clang-format on
    };
    installCameraLibrary(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeScenario(folder, c.scenario);
        const RunResult result = run({L"-c5"});
        // The whole error output is compared, so there must be exactly one report. It ends in a
        // bare line feed, which is why crlf() is not used.
        EXPECT_EQ(result.errorOutput,
                  "ORVIZIL_CAM.dll: ORVIZIL_CAM.scenario:" + c.report + "; answering as if no camera were connected\n");
    }
}

}  // namespace
}  // namespace camsub::e2e
