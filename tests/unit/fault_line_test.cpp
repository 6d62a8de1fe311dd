/*
 * Checks the one-line report that formatFaultLine builds from a set of fault facts: its wording,
 * number formats, dump outcome and length limit. The tests start from one complete write violation
 * inside ORVI_GetDeviceList, change a few fields and read back the formatted text. Expected text
 * is written out in full in the tables, so a change of wording has to be made in both places. The
 * mapping from code to name is also tested alone, through exceptionName.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "fault/fault_line.h"

namespace camsub::fault {
namespace {

// Returns a fresh, complete set of facts on each call, so a test states just what differs. The
// offset in the expected lines is the address minus the module base: 0x180001A2B - 0x180000000
// gives +0x1A2B.
FaultFacts inGetDeviceList() {
    FaultFacts facts;
    facts.code = 0xC0000005;
    facts.access = MemoryAccess{1, 0};
    facts.address = 0x180001A2B;
    facts.module = "ORVIZIL_CAM.dll";
    facts.moduleBase = 0x180000000;
    facts.cameraExport = "ORVI_GetDeviceList";
    facts.command = 5;
    facts.device = 0;
    return facts;
}

TEST(FaultLine, SaysWhatWhereAndInWhichCall) {
    // The first number of MemoryAccess picks the verb: 0 reading, 1 writing, 8 executing, and a
    // value without a verb of its own, here 2, gives touching. Addresses print with 16 hex digits
    // unless addressDigits says otherwise, so 0x10 with 8 digits becomes 0x00000010.
    const struct {
        const char* name;
        void (*change)(FaultFacts&);
        std::string line;
    } cases[] = {
        // clang-format off
        {"write", [](FaultFacts&) {},
         "orviZILCAMSub: fault 0xC0000005 access violation (writing 0x0000000000000000) at ORVIZIL_CAM.dll+0x1A2B in "
         "ORVI_GetDeviceList, command 5, device 0\r\n"},
        {"read on 32-bit", [](FaultFacts& f) { f.access = MemoryAccess{0, 0x10}; f.addressDigits = 8; },
         "orviZILCAMSub: fault 0xC0000005 access violation (reading 0x00000010) at ORVIZIL_CAM.dll+0x1A2B in "
         "ORVI_GetDeviceList, command 5, device 0\r\n"},
        {"execute outside any module",
         [](FaultFacts& f) { f.access = MemoryAccess{8, 0x10A0000}; f.address = 0x10A0000; f.module = {}; },
         "orviZILCAMSub: fault 0xC0000005 access violation (executing 0x00000000010A0000) at 0x00000000010A0000 (in no "
         "module) in ORVI_GetDeviceList, command 5, device 0\r\n"},
        {"a kind of access the system may add", [](FaultFacts& f) { f.access = MemoryAccess{2, 4}; },
         "orviZILCAMSub: fault 0xC0000005 access violation (touching 0x0000000000000004) at ORVIZIL_CAM.dll+0x1A2B in "
         "ORVI_GetDeviceList, command 5, device 0\r\n"},
        {"stack overflow in the subprogram outside the library",
         [](FaultFacts& f) {
             f.code = 0xC00000FD;
             f.access.reset();
             f.module = "orviZILCAMSub.exe";
             // An address equal to the module base still counts as inside the module and prints as
             // +0x0.
             f.address = 0x140000000;
             f.moduleBase = 0x140000000;
             // A null export gives the words "outside the camera library" in place of the export's
             // name.
             f.cameraExport = nullptr;
             f.command = 1;
             f.device = 9;
         },
         "orviZILCAMSub: fault 0xC00000FD stack overflow at orviZILCAMSub.exe+0x0 outside the camera library, command "
         "1, device 9\r\n"},
        {"an unnamed code", [](FaultFacts& f) { f.code = 0xE0001234; f.access.reset(); },
         "orviZILCAMSub: fault 0xE0001234 exception at ORVIZIL_CAM.dll+0x1A2B in ORVI_GetDeviceList, command 5, device "
         "0\r\n"},
        {"abort", [](FaultFacts& f) { f.abort = true; f.cameraExport = "ORVI_IsUSB30"; f.command = 1; },
         "orviZILCAMSub: fault abort (the C runtime's abort, as after a C++ exception nobody caught) in ORVI_IsUSB30, "
         "command 1, device 0\r\n"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultFacts facts = inGetDeviceList();
        c.change(facts);
        EXPECT_EQ(formatFaultLine(facts).text(), c.line);
    }
}

TEST(FaultLine, NamesEveryKindTheSimulatorMakes) {
    // Distinct codes may share a name, as the two C++ exception rows do. Code 0 has no name of its
    // own and falls back to "exception", like 0xE0001234 in the test above.
    const struct {
        std::uint32_t code;
        const char* name;
    } cases[] = {
        // clang-format off
        {0xC0000005, "access violation"},   {0xC00000FD, "stack overflow"},
        {0xC000001D, "illegal instruction"}, {0xC0000094, "integer division by zero"},
        {0x80000003, "breakpoint"},          {0xE06D7363, "C++ exception"},
        {0x20474343, "C++ exception"},       {0x00000000, "exception"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exceptionName(c.code), c.name);
    }
}

TEST(FaultLine, SaysWhatBecameOfTheDump) {
    // The error number shows in decimal for NotCreated and LibraryMissing and in hex for
    // WriteFailed. The LibraryMissing ending names dbghelp.dll and leaves out the dump path it is
    // given.
    const struct {
        DumpOutcome outcome;
        const char* text;
        std::uint32_t error;
        std::string ending;
    } cases[] = {
        // clang-format off
        {DumpOutcome::NotRequested, "", 0, "device 0\r\n"},
        {DumpOutcome::Written, "C:\\d\\orviZILCAMSub-7-20261216T231500Z.dmp", 0,
         "device 0, dump C:\\d\\orviZILCAMSub-7-20261216T231500Z.dmp\r\n"},
        {DumpOutcome::FolderMissing, "C:\\gone", 0, "device 0, no dump: the folder C:\\gone does not exist\r\n"},
        {DumpOutcome::NotAFolder, "C:\\file.txt", 0, "device 0, no dump: C:\\file.txt is not a folder\r\n"},
        {DumpOutcome::NameTooLong, "C:\\long", 0,
         "device 0, no dump: the folder name is too long for a file in it: C:\\long\r\n"},
        {DumpOutcome::NotCreated, "C:\\ro\\x.dmp", 5, "device 0, no dump: C:\\ro\\x.dmp cannot be created (error 5)\r\n"},
        {DumpOutcome::LibraryMissing, "C:\\d\\x.dmp", 126,
         "device 0, no dump: dbghelp.dll cannot be loaded from the system folder (error 126)\r\n"},
        {DumpOutcome::WriteFailed, "C:\\d\\x.dmp", 0x8007000E,
         "device 0, no dump: writing C:\\d\\x.dmp failed (error 0x8007000E)\r\n"},
        {DumpOutcome::TimedOut, "C:\\d\\x.dmp", 0, "device 0, no dump: C:\\d\\x.dmp was not finished in time\r\n"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        FaultFacts facts = inGetDeviceList();
        facts.dump = c.outcome;
        facts.dumpText = c.text;
        facts.dumpError = c.error;
        const FaultLine formatted = formatFaultLine(facts);
        const std::string_view line = formatted.text();
        // Without this check, a line shorter than the ending would make the subtraction below wrap
        // around, and substr would throw instead of reporting a mismatch.
        ASSERT_GE(line.size(), c.ending.size());
        EXPECT_EQ(line.substr(line.size() - c.ending.size()), c.ending);
    }
}

TEST(FaultLine, ALongDumpPathIsCutButTheLineStillEnds) {
    FaultFacts facts = inGetDeviceList();
    const std::string path(3000, 'p');
    facts.dump = DumpOutcome::Written;
    facts.dumpText = path;
    // The smallest int32 has the longest decimal form, 11 characters, and cannot be negated within
    // its type, so it tests the number formatting as well.
    facts.command = std::numeric_limits<std::int32_t>::min();

    const FaultLine formatted = formatFaultLine(facts);
    const std::string_view line = formatted.text();

    // The capacity includes the closing CR LF: the path loses characters, while the line ending
    // keeps both of its own.
    EXPECT_EQ(line.size(), FaultLine::kCapacity);
    EXPECT_NE(line.find("command -2147483648, device 0, dump ppp"), std::string_view::npos);
    EXPECT_EQ(line.substr(line.size() - 3), "p\r\n");
    EXPECT_EQ(line.find('\n'), line.size() - 1);
}

}  // namespace
}  // namespace camsub::fault
