// Where a crashed run was, read from the fault line as the subprogram's own
// fault report formats it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/fault_line_reading.h"
#include "fault/fault_line.h"

namespace camsub::client {
namespace {

// Gives readFaultLine both lines made by formatFaultLine and lines written out by hand, and checks
// the command, device and camera export it finds. Since the good lines come from the real
// formatter, a change of wording that the reader does not follow fails here. The hand-written ones
// must give no place at all. lineOf copies the text into a string of its own before the formatted
// temporary is gone.
std::string lineOf(const fault::FaultFacts& facts) { return std::string(fault::formatFaultLine(facts).text()); }

TEST(ReadFaultLine, ReadsThePlaceOfEveryLineTheReportWrites) {
    fault::FaultFacts access;
    access.code = 0xC0000005;
    access.access = fault::MemoryAccess{1, 0};
    access.address = 0x7FF6A000E915;
    access.module = "ORVIZIL_CAM.dll";
    access.moduleBase = 0x7FF6A0000000;
    access.cameraExport = "ORVI_GetDeviceList";
    access.command = 5;
    fault::FaultFacts abort;
    // No exception code, address or module is set: an abort has only the export, command and
    // device to tell.
    abort.abort = true;
    abort.cameraExport = "ORVI_IsUSB30";
    abort.command = 1;
    abort.device = 9;
    fault::FaultFacts outside;
    outside.code = 0xC00000FD;
    outside.address = 0x1234;
    outside.command = 3;
    fault::FaultFacts dumped = access;
    dumped.dump = fault::DumpOutcome::Written;
    // The path repeats the wording of a place; the reader must still answer command 5, device 0.
    dumped.dumpText = "C:\\dumps, command 7, device 7\\orviZILCAMSub-1-20261216T231500Z.dmp";
    fault::FaultFacts odd = access;
    // Here the misleading words are in the module's name, so 2 and 2 must not be taken for the
    // command and device.
    odd.module = "odd in ORVI_GetPType, command 2, device 2 .dll";

    const struct {
        const char* name;
        std::string errorOutput;
        // Empty when no place can be read, which is not the same as a place with a null export, a
        // fault outside the camera library.
        std::optional<FaultPlace> place;
    } cases[] = {
        // clang-format off
        {"access violation in an export", lineOf(access), FaultPlace{5, 0, "ORVI_GetDeviceList"}},
        {"abort, after the C++ runtime's words", "terminate called after throwing an instance of 'std::runtime_error'\n" + lineOf(abort),
         FaultPlace{1, 9, "ORVI_IsUSB30"}},
        {"outside the camera library", lineOf(outside), FaultPlace{3, 0, nullptr}},
        {"with a dump whose path reads like a place", lineOf(dumped), FaultPlace{5, 0, "ORVI_GetDeviceList"}},
        {"a module whose name reads almost like a place", lineOf(odd), FaultPlace{5, 0, "ORVI_GetDeviceList"}},
        {"nothing on standard error", "", std::nullopt},
        {"only the camera library's words", "ORVIZIL_CAM.dll: ORVIZIL_CAM.scenario:1: bad\r\n", std::nullopt},
        {"the prefix inside a line", "said orviZILCAMSub: fault abort in ORVI_IsUSB30, command 1, device 0\r\n", std::nullopt},
        {"an export the library does not have", "orviZILCAMSub: fault abort in ORVI_Open, command 1, device 0\r\n", std::nullopt},
        {"cut before the device", "orviZILCAMSub: fault abort in ORVI_IsUSB30, command 1", std::nullopt},
        // clang-format on
    };
    // The prefix counts only at the start of a line: the abort case has a line before it and is
    // read, the one with "said" in front is not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FaultPlace> place = readFaultLine(c.errorOutput);
        ASSERT_EQ(place.has_value(), c.place.has_value()) << c.errorOutput;
        if (!place) continue;
        EXPECT_EQ(place->command, c.place->command);
        EXPECT_EQ(place->device, c.place->device);
        // Two null pointers pass as equal, and null against a name fails.
        EXPECT_STREQ(place->cameraExport, c.place->cameraExport);
    }
}

}  // namespace
}  // namespace camsub::client
