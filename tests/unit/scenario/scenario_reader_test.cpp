// The scenario as the simulator reads it: a customer's recording is outside
// input, so every value is held to its field and the text to its bounds.

#include "scenario/scenario_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "orvizil/camsub_camera_library.h"

namespace camsub::scenario {
namespace {

std::string cameras(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "camera\nsn S" + std::to_string(i) + "\n";
    return text;
}

// One text mixes the forms a line may take: a comment, a CRLF ending, indentation, hexadecimal and
// negative numbers.
TEST(ScenarioReaderTest, ASettingOfEachKindIsRead) {
    const ScenarioReading reading = readScenario(
        "# a comment\r\n"
        "pending 2\n"
        "count -0x10\n"
        "fault crash ORVI_GetPType divide-by-zero\n"
        "fault hang unload\n"
        "absent ORVI_IsUSB30\n"
        "camera\n"
        "  vendor 0xFFFF\n"
        "name  two  blanks \n"
        "usb30 -2147483648\n"
        "camera\n"
        "record 0102\n"
        "fault unterminated-sn 0\n");
    // The assertion has to stop the test here, as the next line dereferences the scenario.
    ASSERT_TRUE(reading.scenario) << reading.error;
    const Scenario& scenario = *reading.scenario;
    EXPECT_EQ(scenario.pendingAnswers, 2);
    // -0x10 is -16. The "count" line decides the answer even though two cameras are described.
    EXPECT_EQ(scenario.deviceCount(), -16);
    EXPECT_EQ(scenario.faultOf("ORVI_GetPType"), Fault::Crash);
    EXPECT_EQ(scenario.crashKindOf("ORVI_GetPType"), CrashKind::DivideByZero);
    EXPECT_EQ(scenario.faultOf(kUnloadFault), Fault::Hang);
    EXPECT_EQ(scenario.absentExports.count("ORVI_IsUSB30"), 1u);
    ASSERT_EQ(scenario.cameras.size(), 2u);
    EXPECT_EQ(scenario.cameras[0].vendorId, 0xFFFF);
    // The blanks between the keyword and the value are dropped, while the inner double blank and
    // the one at the end belong to the name.
    EXPECT_EQ(scenario.cameras[0].name, "two  blanks ");
    EXPECT_EQ(scenario.cameras[0].isUsb30, INT32_MIN);
    // The fault line stands below the second camera but names camera 0: the index in the line
    // counts, not the place of the line.
    EXPECT_TRUE(scenario.cameras[0].serialUnterminated);
    EXPECT_EQ(scenario.cameras[1].record, (std::vector<unsigned char>{1, 2}));
}

// Line numbers in the errors start at 1. Range errors repeat the value as it was written, so
// "0x-5" comes back unconverted.
TEST(ScenarioReaderTest, WhatIsWrongIsNamedWithItsLine) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        // One sign, before the digits or before "0x".
        {"count --5\n", "1: count needs a number from -2147483648 to 2147483647, not \"--5\""},
        {"count -0x-5\n", "1: count needs a number from -2147483648 to 2147483647, not \"-0x-5\""},
        {"camera\nvendor 0x-5\n", "2: vendor needs a number from 0 to 65535, not \"0x-5\""},
        {"camera\nvendor +5\n", "2: vendor needs a number from 0 to 65535, not \"+5\""},
        {"camera\nvendor 65536\n", "2: vendor needs a number from 0 to 65535, not \"65536\""},
        {"camera\nusb30 2147483648\n", "2: usb30 needs a number from -2147483648 to 2147483647, not \"2147483648\""},
        // No more cameras than a recording holds.
        {cameras(kMostCameras) + "camera\n", std::to_string(2 * kMostCameras + 1) + ": more than " +
                                                 std::to_string(kMostCameras) +
                                                 " cameras: no recording holds more, and the subprogram shows four"},
        {"camera\nfault unterminated-name 64\n", "2: there is no camera 64"},
        {"camera\nfault unterminated-name 1\n", "2: there is no camera 1"},
        {"camera\nrecord " + std::string(2 * CAMSUB_DEVICE_RECORD_SIZE + 2, 'A') + "\n",
         "2: record is longer than " + std::to_string(CAMSUB_DEVICE_RECORD_SIZE) + " bytes"},
        {"camera\nlist-bytes " + std::to_string(CAMSUB_DEVICE_RECORD_SIZE + 1) + "\n",
         "2: list-bytes " + std::to_string(CAMSUB_DEVICE_RECORD_SIZE + 1) + " is more than the " +
             std::to_string(CAMSUB_DEVICE_RECORD_SIZE) + " bytes of the cameras' records"},
        {"sn S\n", "1: sn comes before the first \"camera\" line"},
        {"fault crash ORVI_Nothing\n", "1: fault crash needs an export name, not \"ORVI_Nothing\""},
        {"frobnicate\n", "1: unknown setting \"frobnicate\""},
    };
    for (const auto& c : cases) {
        // Some texts run over many lines or hold a very long record, so the trace shows their
        // first 60 characters.
        SCOPED_TRACE(c.text.substr(0, 60));
        const ScenarioReading reading = readScenario(c.text);
        // A wrong line leaves no scenario at all, not one filled up to that line.
        EXPECT_FALSE(reading.scenario);
        EXPECT_EQ(reading.error, c.error);
    }
}

// The counterpart of the error for one camera too many: exactly kMostCameras still pass. The count
// tests the other edge, as 0x80000000 fits a signed 32-bit number only together with its minus
// sign.
TEST(ScenarioReaderTest, AsManyCamerasAsARecordingHoldsAreRead) {
    const ScenarioReading reading = readScenario(cameras(kMostCameras) + "count -0x80000000\n");
    ASSERT_TRUE(reading.scenario) << reading.error;
    EXPECT_EQ(reading.scenario->cameras.size(), static_cast<std::size_t>(kMostCameras));
    EXPECT_EQ(reading.scenario->cameras.back().serial, "S" + std::to_string(kMostCameras - 1));
    EXPECT_EQ(reading.scenario->deviceCount(), INT32_MIN);
}

}  // namespace
}  // namespace camsub::scenario
