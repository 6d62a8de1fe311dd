// The contract's values, written out literally: the one place outside
// include/orvizil/ where they are spelled, so that a wrong constant in a public
// header fails here instead of moving the product, the stand-ins and the
// other tests along with it.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "orvizil/camsub_block.h"
#include "orvizil/camsub_camera_library.h"
#include "orvizil/camsub_doctor_report.h"
#include "orvizil/camsub_main_application.h"
#include "orvizil/camsub_run_note.h"

namespace {

TEST(Contract, Numbers) {
    struct Case {
        const char* name;
        long long value;
        long long expected;
    };
    const Case cases[] = {
        {"CAMSUB_BLOCK_SIZE", CAMSUB_BLOCK_SIZE, 3196},
        {"CAMSUB_DEVICE_SLOT_COUNT", CAMSUB_DEVICE_SLOT_COUNT, 4},
        {"CAMSUB_DEVICE_NUMBER_COUNT", CAMSUB_DEVICE_NUMBER_COUNT, 10},
        {"CAMSUB_DEVICE_SLOT_SIZE", CAMSUB_DEVICE_SLOT_SIZE, 588},
        {"CAMSUB_STATUS_TEXT_UNITS", CAMSUB_STATUS_TEXT_UNITS, 256},
        {"CAMSUB_DEVICE_NAME_BYTES", CAMSUB_DEVICE_NAME_BYTES, 512},
        {"CAMSUB_DEVICE_SN_BYTES", CAMSUB_DEVICE_SN_BYTES, 65},
        {"CAMSUB_RESULT_SUCCESS", CAMSUB_RESULT_SUCCESS, 0},
        {"CAMSUB_RESULT_LIBRARY_NOT_LOADED", CAMSUB_RESULT_LIBRARY_NOT_LOADED, -1},
        {"CAMSUB_RESULT_FAILURE", CAMSUB_RESULT_FAILURE, -999},
        {"CAMSUB_COMMAND_CONNECTION_INFO", CAMSUB_COMMAND_CONNECTION_INFO, 1},
        {"CAMSUB_COMMAND_CAMERA_READY", CAMSUB_COMMAND_CAMERA_READY, 2},
        {"CAMSUB_COMMAND_CLOSE_MAIN_APPLICATION", CAMSUB_COMMAND_CLOSE_MAIN_APPLICATION, 3},
        {"CAMSUB_COMMAND_RESTART_MAIN_APPLICATION", CAMSUB_COMMAND_RESTART_MAIN_APPLICATION, 4},
        {"CAMSUB_COMMAND_DEVICE_LIST", CAMSUB_COMMAND_DEVICE_LIST, 5},
        {"CAMSUB_COMMAND_FIRST", CAMSUB_COMMAND_FIRST, 1},
        {"CAMSUB_COMMAND_LAST", CAMSUB_COMMAND_LAST, 5},
        {"CAMSUB_EXPORT_COUNT", CAMSUB_EXPORT_COUNT, 5},
        {"CAMSUB_DEVICE_RECORD_SIZE", CAMSUB_DEVICE_RECORD_SIZE, 590},
        {"CAMSUB_DEVICE_COUNT_NOT_YET_KNOWN", CAMSUB_DEVICE_COUNT_NOT_YET_KNOWN, -1},
        {"CAMSUB_DEVICE_COUNT_POLL_MS", CAMSUB_DEVICE_COUNT_POLL_MS, 100},
        {"CAMSUB_RECORD_PRODUCT_ID_OFFSET", CAMSUB_RECORD_PRODUCT_ID_OFFSET, 2},
        {"CAMSUB_RECORD_VENDOR_ID_OFFSET", CAMSUB_RECORD_VENDOR_ID_OFFSET, 4},
        {"CAMSUB_RECORD_NAME_OFFSET", CAMSUB_RECORD_NAME_OFFSET, 6},
        {"CAMSUB_RECORD_NAME_SIZE", CAMSUB_RECORD_NAME_SIZE, 512},
        {"CAMSUB_RECORD_CHI_ID_OFFSET", CAMSUB_RECORD_CHI_ID_OFFSET, 518},
        {"CAMSUB_RECORD_DEV_TYPE_OFFSET", CAMSUB_RECORD_DEV_TYPE_OFFSET, 520},
        {"CAMSUB_RECORD_CH_USER_OFFSET", CAMSUB_RECORD_CH_USER_OFFSET, 524},
        {"CAMSUB_RECORD_SN_OFFSET", CAMSUB_RECORD_SN_OFFSET, 525},
        {"CAMSUB_RECORD_SN_SIZE", CAMSUB_RECORD_SN_SIZE, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

TEST(Contract, Texts) {
    struct Case {
        const char* name;
        std::u16string_view value;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {"CAMSUB_SUBPROGRAM_FILE", CAMSUB_SUBPROGRAM_FILE(u), u"orviZILCAMSub.exe"},
        {"CAMSUB_CAMERA_LIBRARY_FILE", CAMSUB_CAMERA_LIBRARY_FILE(u), u"ORVIZIL_CAM.dll"},
        {"CAMSUB_MAIN_APPLICATION_FILE", CAMSUB_MAIN_APPLICATION_FILE(u), u"orviZIL.exe"},
        {"CAMSUB_DOCTOR_FILE", CAMSUB_DOCTOR_FILE(u), u"camsub-doctor.exe"},
        {"CAMSUB_DOCTOR_WEIGHT_STOP", CAMSUB_DOCTOR_WEIGHT_STOP(u), u"stop"},
        {"CAMSUB_DOCTOR_WEIGHT_WARNING", CAMSUB_DOCTOR_WEIGHT_WARNING(u), u"warning"},
        {"CAMSUB_DOCTOR_WEIGHT_NOTE", CAMSUB_DOCTOR_WEIGHT_NOTE(u), u"note"},
        {"CAMSUB_MAIN_WINDOW_MARKER", CAMSUB_MAIN_WINDOW_MARKER(u), u"Local\\KORVEL Utility"},
        {"CAMSUB_RESTART_MARKER", CAMSUB_RESTART_MARKER(u), u"/rb"},
        {"CAMSUB_STATUS_STARTED", CAMSUB_STATUS_STARTED(u), u"処理開始"},
        {"CAMSUB_STATUS_LIBRARY_LOAD_FAILED", CAMSUB_STATUS_LIBRARY_LOAD_FAILED(u), u"DLLロード失敗"},
        {"CAMSUB_STATUS_DONE", CAMSUB_STATUS_DONE(u), u"処理完了"},
        {"CAMSUB_STATUS_MAIN_APPLICATION_ENDED", CAMSUB_STATUS_MAIN_APPLICATION_ENDED(u), u"orviZIL ixo終了"},
        {"CAMSUB_STATUS_MAIN_APPLICATION_STARTED", CAMSUB_STATUS_MAIN_APPLICATION_STARTED(u), u"orviZIL ixo起動"},
        {"CAMSUB_STATUS_DEVICE_LIST_DONE", CAMSUB_STATUS_DEVICE_LIST_DONE(u), u"orviZIL デバイスリスト取得完了"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::u16string(c.value), std::u16string(c.expected));
    }
}

// Names and commands are parallel arrays: the entry at an index in one belongs to the same index
// in the other. Both are sized by CAMSUB_EXPORT_COUNT but compared with arrays of five, so a
// different count stops the test from compiling.
TEST(Contract, CameraExportsAndTheCommandsThatCallThem) {
    constexpr std::array<std::string_view, CAMSUB_EXPORT_COUNT> names = CAMSUB_EXPORT_NAMES;
    constexpr std::array<int, CAMSUB_EXPORT_COUNT> commands = CAMSUB_EXPORT_COMMANDS;
    EXPECT_EQ(names, (std::array<std::string_view, 5>{"ORVI_IsUSB30", "ORVI_GetPType", "ORVI_IsCameraReady",
                                                      "ORVI_GetDeviceNum", "ORVI_GetDeviceList"}));
    // ORVI_GetDeviceNum and ORVI_GetDeviceList, at indexes 3 and 4, both serve command 5. Commands
    // 3 and 4 do not appear, in line with the loop below.
    EXPECT_EQ(commands, (std::array<int, 5>{1, 1, 2, 5, 5}));
    // The single-name macros are spelled separately from the table, so each is checked against the
    // same literal.
    EXPECT_EQ(std::string_view(CAMSUB_EXPORT_IS_USB30), "ORVI_IsUSB30");
    EXPECT_EQ(std::string_view(CAMSUB_EXPORT_GET_PTYPE), "ORVI_GetPType");
    EXPECT_EQ(std::string_view(CAMSUB_EXPORT_IS_CAMERA_READY), "ORVI_IsCameraReady");
    EXPECT_EQ(std::string_view(CAMSUB_EXPORT_GET_DEVICE_NUM), "ORVI_GetDeviceNum");
    EXPECT_EQ(std::string_view(CAMSUB_EXPORT_GET_DEVICE_LIST), "ORVI_GetDeviceList");

    // Every value -c can take: only 1, 2 and 5 load the library.
    for (int command = 0; command <= 9; ++command) {
        // The range goes past both ends of the defined commands 1 to 5, so that 0 and 6 to 9 are
        // shown to load nothing.
        SCOPED_TRACE(command);
        EXPECT_EQ(CAMSUB_COMMAND_USES_CAMERA_LIBRARY(command), command == 1 || command == 2 || command == 5);
    }
}

// What a parent reads from a hung run's memory: the name it looks up, the
// layout, and the export indexes as names.
TEST(Contract, RunNote) {
    EXPECT_EQ(std::string_view(CAMSUB_RUN_NOTE_EXPORT), "camsub_run_note");
    EXPECT_EQ(CAMSUB_RUN_NOTE_MAGIC, 0x45544F4Eu);
    EXPECT_EQ(CAMSUB_RUN_NOTE_VERSION, 1u);
    EXPECT_EQ(CAMSUB_RUN_NOTE_NO_EXPORT, -1);
    // Five fields of four bytes each at offsets 0, 4, 8, 12 and 16 make 20 bytes with no padding.
    // A reader in another process depends on these positions, so a reordered or widened field
    // breaks it even if the names stay the same.
    EXPECT_EQ(sizeof(CamsubRunNote), 20u);
    EXPECT_EQ(offsetof(CamsubRunNote, magic), 0u);
    EXPECT_EQ(offsetof(CamsubRunNote, version), 4u);
    EXPECT_EQ(offsetof(CamsubRunNote, command), 8u);
    EXPECT_EQ(offsetof(CamsubRunNote, device), 12u);
    EXPECT_EQ(offsetof(CamsubRunNote, cameraExport), 16u);
    const CamsubRunNote fresh = CAMSUB_RUN_NOTE_INITIALIZER;
    // Index 0 is a real export, so a note that has not recorded a call yet must start at -1.
    EXPECT_EQ(fresh.cameraExport, -1);
    // The first and last valid indexes, in the order of CAMSUB_EXPORT_NAMES.
    EXPECT_EQ(camsub_run_note_export_name(0), std::string_view("ORVI_IsUSB30"));
    EXPECT_EQ(camsub_run_note_export_name(4), std::string_view("ORVI_GetDeviceList"));
    // Covers the no-export value, another negative, the first index past the end and the lowest
    // possible value; each must give a null pointer and not read outside the table.
    for (const std::int32_t outside : {-1, -2, 5, INT32_MIN}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(camsub_run_note_export_name(outside), nullptr);
    }
}

}  // namespace
