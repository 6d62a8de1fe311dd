// The result a C caller gets: one allocation, every text zero-ended, the
// block decoded only when the run reached it.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "client/block_decoding.h"
#include "client/run_report.h"

namespace camsub::client {
namespace {

using process::isExceptionCode;
using process::kTerminatedExitCode;
using process::ProcessEnd;
using process::ProcessResult;

// Checks how a finished run is classified, put into words and packed for a C caller. Hand-made
// process results go through classifyEnd and describeEnd; hand-made reports, some with a block
// image from deviceListBlock, go through packResult or packUnsizedResult, and each packed result
// is given back once with releaseResult. A value in the result counts only when its companion says
// so: writtenFields for the block, hangKnown and crashKnown for the places. The last tests cover
// the warning for commands cut short and the names of ends and statuses.
TEST(ClassifyEnd, FromHowTheProcessEnded) {
    // How the process ended decides first, and the exit code counts only for one that exited by
    // itself. kTerminatedExitCode stands under both TimedOut and WaitFailed, so the code alone
    // could not tell those two apart.
    const struct {
        ProcessEnd end;
        std::uint32_t exitCode;
        CamsubClientEnd expected;
        const char* message;
    } cases[] = {
        // clang-format off
        {ProcessEnd::Exited, 0, CAMSUB_CLIENT_COMPLETED, "the subprogram reached the block (exit code 0)"},
        {ProcessEnd::Exited, 1, CAMSUB_CLIENT_BLOCK_NOT_OPENED, "the subprogram could not open the block (exit code 1)"},
        {ProcessEnd::Exited, 2, CAMSUB_CLIENT_BLOCK_NOT_MAPPED, "the subprogram could not map the block (exit code 2)"},
        {ProcessEnd::Exited, 3, CAMSUB_CLIENT_CRASHED,
         "the subprogram crashed through the C runtime's abort (exit code 3, as after a C++ exception nobody caught)"},
        {ProcessEnd::Exited, 4, CAMSUB_CLIENT_OTHER_EXIT_CODE, "the program ended with exit code 4, which the subprogram never gives"},
        {ProcessEnd::Crashed, 0xC0000005u, CAMSUB_CLIENT_CRASHED, "the subprogram crashed with exception 0xC0000005"},
        {ProcessEnd::TimedOut, kTerminatedExitCode, CAMSUB_CLIENT_TIMED_OUT,
         "the subprogram did not end within 1500 ms and was terminated"},
        {ProcessEnd::NotStarted, 0, CAMSUB_CLIENT_NOT_STARTED, "the subprogram could not be started: no such file"},
        // A wait that failed is no time-out, whatever exit code the terminated process has.
        {ProcessEnd::WaitFailed, kTerminatedExitCode, CAMSUB_CLIENT_WAIT_FAILED, "the subprogram could not be waited for: no such file"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ProcessResult process;
        process.end = c.end;
        process.exitCode = c.exitCode;
        // Set in every case, though only the messages for NotStarted and WaitFailed quote it; the
        // others must not let it slip in.
        process.failure = "no such file";
        EXPECT_EQ(classifyEnd(process), c.expected);
        // Takes the expected end, not what classifyEnd returned, so a wrong class and a wrong
        // wording fail separately. The 1500 appears in the time-out message only.
        EXPECT_EQ(describeEnd(c.expected, process, 1500), c.message);
    }
}

// Both images start from the same fill and only `after` is changed, as a run that wrote a device
// list with one camera would leave it. The tests that pack a decoded block share it.
BlockReading deviceListBlock() {
    BlockReading reading{freshFill(7), freshFill(7), true};
    BlockImage& block = reading.after;
    const std::u16string_view status = CAMSUB_STATUS_DEVICE_LIST_DONE(u);
    // Clears bytes 4 to 19 in one go. Byte 8 lies among them, so its 1 has to be set afterwards.
    std::memset(block.data() + 4, 0, 16);
    block[8] = 1;
    // Runs one step past the text to write its terminator too; without it the text would run on
    // into the fill. Each UTF-16 unit goes in low byte first, so unit 1 takes bytes 334 and 335.
    for (std::size_t i = 0; i <= status.size(); ++i) {
        const char16_t unit = i < status.size() ? status[i] : u'\0';
        block[332 + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
        block[332 + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    const char name[] = "cam\0tail";  // the bytes after the terminator are not the name's
    // sizeof counts all nine bytes, \"cam\", a zero, \"tail\" and the closing zero, which land in
    // bytes 848 to 856. A copy by string length would stop after \"cam\" and leave nothing behind
    // the terminator to test with.
    std::memcpy(block.data() + 844 + 4, name, sizeof name);
    block[844 + 523] = 0;
    return reading;
}

TEST(DescribeEnd, ACrashSaysWhereItHappened) {
    ProcessResult process;
    process.end = ProcessEnd::Crashed;
    process.exitCode = 0xC0000005u;
    // The place is the optional last argument: without it, as in the table above, the message
    // names no place at all, while a place with a null export reads as outside the camera library.
    EXPECT_EQ(describeEnd(CAMSUB_CLIENT_CRASHED, process, 0, FaultPlace{5, 0, "ORVI_GetDeviceNum"}),
              "the subprogram crashed with exception 0xC0000005 in ORVI_GetDeviceNum");
    EXPECT_EQ(describeEnd(CAMSUB_CLIENT_CRASHED, process, 0, FaultPlace{4, 0, nullptr}),
              "the subprogram crashed with exception 0xC0000005 outside the camera library");
    process.end = ProcessEnd::Exited;
    // An abort reaches describeEnd as an ordinary exit with code 3, not as ProcessEnd::Crashed,
    // and still gets the export's name added.
    process.exitCode = CAMSUB_CLIENT_ABORT_EXIT_CODE;
    EXPECT_EQ(describeEnd(CAMSUB_CLIENT_CRASHED, process, 0, FaultPlace{5, 0, "ORVI_GetDeviceList"}),
              "the subprogram crashed through the C runtime's abort (exit code 3, as after a C++ exception nobody "
              "caught) in ORVI_GetDeviceList");
}

// The subprogram ends a fault with its exception code, of either severity.
TEST(IsExceptionCode, EveryCodeWithTheTopBitSet) {
    // 0x7FFFFFFF and 0x80000003 stand on either side of the top bit. kTerminatedExitCode has to
    // stay on the lower side, or a process that was terminated would pass for a crash.
    const struct {
        std::uint32_t exitCode;
        bool crashed;
    } cases[] = {
        // clang-format off
        {0, false},          {2, false},          {kTerminatedExitCode, false}, {0x7FFFFFFFu, false},
        {0x80000003u, true}, {0x80000004u, true}, {0xC0000005u, true},         {0xC00000FDu, true},
        {0xE06D7363u, true},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        EXPECT_EQ(isExceptionCode(c.exitCode), c.crashed);
    }
}

TEST(PackResult, HoldsEveryTextAndTheDecodedBlock) {
    RunReport report;
    report.end = CAMSUB_CLIENT_COMPLETED;
    report.process.end = ProcessEnd::Exited;
    // The explicit length keeps the zero in the middle; without it the string would end after the
    // six bytes of \"line\\r\\n\". The count of 13 also takes in the literal's own closing zero,
    // so the output ends with a zero byte of its own.
    report.process.output = std::string("line\r\n\0bytes", 13);
    report.process.errorOutput = "fault\n";
    report.message = "done";
    report.commandLine = "\"x.exe\" -d0 -c5 -s Local\\b";
    report.blockName = "Local\\b";
    report.block = deviceListBlock();

    CamsubClientResult* result = packResult(report);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->end, CAMSUB_CLIENT_COMPLETED);
    EXPECT_STREQ(result->message, "done");
    EXPECT_STREQ(result->blockName, "Local\\b");
    // Compared by length because a C string comparison would stop at the zero at index 6. The
    // terminator that packing adds comes after all 13 bytes, at index 13.
    EXPECT_EQ(std::string(result->output, result->outputLength), report.process.output);
    EXPECT_EQ(result->output[result->outputLength], '\0');
    EXPECT_STREQ(result->errorOutput, "fault\n");
    EXPECT_EQ(result->blockRead, 1);
    EXPECT_EQ(result->blockComplete, 1);
    // Compared as a whole mask, so a bit too many fails just like a missing one.
    EXPECT_EQ(result->writtenFields, CAMSUB_CLIENT_WROTE_DEVICE_NO | CAMSUB_CLIENT_WROTE_RESULT_CODE |
                                         CAMSUB_CLIENT_WROTE_SUCCESS_FLAG | CAMSUB_CLIENT_WROTE_STATUS_TEXT |
                                         CAMSUB_CLIENT_WROTE_DEVICES);
    EXPECT_EQ(result->successFlag, 1);
    EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE);
    // Stops the test here when there is no device, because the lines below read devices[0].
    ASSERT_EQ(result->deviceCount, 1u);
    // The length is 3: the name ends at its first zero, and \"tail\" is left out of the decoded
    // text. It is still in blockBytes, which is the raw image.
    EXPECT_EQ(std::string(result->devices[0].name.bytes, result->devices[0].name.length), "cam");
    EXPECT_EQ(result->devices[0].name.bytes[3], '\0');
    EXPECT_EQ(result->devices[0].serialNumber.length, 0u);
    ASSERT_EQ(result->blockLength, CAMSUB_BLOCK_SIZE);
    EXPECT_EQ(std::memcmp(result->blockBytes, report.block->after.data(), CAMSUB_BLOCK_SIZE), 0);
    // The texts, the devices and the block bytes belong to the result's one allocation, so none of
    // those pointers may be used after this.
    releaseResult(result);
}

// The result of the entry points without a size holds the same run, field
// for field, in its own layout; the library's own layout names its size.
TEST(PackResult, BothLayoutsHoldTheSameRun) {
    RunReport report;
    report.end = CAMSUB_CLIENT_CRASHED;
    report.process.end = ProcessEnd::Crashed;
    report.process.exitCode = 0xC0000005u;
    report.process.output = "trace";
    report.process.errorOutput = "fault";
    report.process.outputCut = true;
    report.message = "crashed";
    report.commandLine = "x.exe";
    report.blockName = "Local\\b";
    report.block = deviceListBlock();
    // A crash and a hang are both set, so that the fields of each hold something other than their
    // defaults. Their commands, devices and exports differ, so a mix-up of the two in one layout
    // shows.
    report.crash = FaultPlace{5, 1, "ORVI_GetDeviceList"};
    report.hang = RunNoteReading{RunNoteOutcome::Read, 2, 3, "ORVI_IsCameraReady"};

    CamsubClientResult* sized = packResult(report);
    UnsizedResult* unsized = packUnsizedResult(report);
    ASSERT_NE(sized, nullptr);
    ASSERT_NE(unsized, nullptr);
    EXPECT_EQ(sized->cbSize, sizeof(CamsubClientResult));
// Prints the field's name on failure, since the line number alone would point into a long list.
// Texts need the second macro: each result holds its own copy, so the pointers differ while the
// contents agree.
#define SAME(field) EXPECT_EQ(sized->field, unsized->field) << #field
#define SAME_TEXT(field) EXPECT_STREQ(sized->field, unsized->field) << #field
    SAME(end);
    SAME(exitCode);
    SAME(systemError);
    SAME_TEXT(message);
    SAME_TEXT(commandLine);
    SAME_TEXT(blockName);
    SAME(blockRead);
    SAME(resultCode);
    SAME(successFlag);
    SAME(deviceNo);
    SAME_TEXT(statusText);
    SAME(status);
    SAME(isUsb30Known);
    SAME(isUsb30);
    SAME(pTypeKnown);
    SAME(pType);
    SAME(deviceCount);
    SAME(blockLength);
    SAME(outputLength);
    SAME_TEXT(output);
    SAME(errorOutputLength);
    SAME_TEXT(errorOutput);
    SAME(outputCut);
    SAME(hangKnown);
    SAME(hangCommand);
    SAME(hangDevice);
    SAME_TEXT(hangExport);
    SAME(writtenFields);
    SAME(blockComplete);
    SAME(unknownFields);
    SAME(crashKnown);
    SAME(crashCommand);
    SAME(crashDevice);
    SAME_TEXT(crashExport);
#undef SAME
#undef SAME_TEXT
    // The device arrays and the block bytes are separate copies too, so they are compared by
    // content here and not through SAME.
    ASSERT_EQ(unsized->deviceCount, 1u);
    EXPECT_EQ(std::string(unsized->devices[0].name.bytes, unsized->devices[0].name.length), "cam");
    EXPECT_EQ(std::memcmp(sized->blockBytes, unsized->blockBytes, CAMSUB_BLOCK_SIZE), 0);
    // One release function serves both layouts, and each result needs its own call.
    releaseResult(sized);
    releaseResult(unsized);
}

// A caller built against a newer header than the library reads a field only
// when the result's size holds it whole.
TEST(PackResult, AFieldIsThereWhenItEndsWithinTheResultsSize) {
    CamsubClientResult result{};
    result.cbSize = sizeof result;
    EXPECT_TRUE(CAMSUB_CLIENT_RESULT_HAS(&result, crashExport));
    // The size now ends exactly where crashKnown begins: the field before it is whole, and nothing
    // of crashKnown is inside.
    result.cbSize = offsetof(CamsubClientResult, crashKnown);
    EXPECT_TRUE(CAMSUB_CLIENT_RESULT_HAS(&result, unknownFields));
    EXPECT_FALSE(CAMSUB_CLIENT_RESULT_HAS(&result, crashKnown));
    // One byte of crashKnown is inside the size, which is not enough. The check therefore has to
    // go by where a field ends, not by where it starts.
    result.cbSize = offsetof(CamsubClientResult, crashKnown) + 1;
    EXPECT_FALSE(CAMSUB_CLIENT_RESULT_HAS(&result, crashKnown));
}

TEST(PackResult, WithoutABlockEveryTextIsStillThere) {
    // Neither the message nor the block is set. Texts must come out as empty strings, so a caller
    // can print them unchecked, while blockBytes is null because there was no block to copy.
    RunReport report;
    report.end = CAMSUB_CLIENT_BLOCK_NOT_OPENED;
    report.process.exitCode = 1;
    CamsubClientResult* result = packResult(report);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->blockRead, 0);
    EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_NONE);
    EXPECT_STREQ(result->statusText, "");
    EXPECT_STREQ(result->message, "");
    EXPECT_EQ(result->deviceCount, 0u);
    EXPECT_EQ(result->blockBytes, nullptr);
    releaseResult(result);
}

// A run terminated before it reached the block: the block was read, and it
// holds nothing of the run, so nothing of it is handed back as a value.
TEST(PackResult, AnUntouchedBlockGivesNoValue) {
    RunReport report;
    report.end = CAMSUB_CLIENT_TIMED_OUT;
    report.process.end = ProcessEnd::TimedOut;
    // The same fill before and after: nothing in the block differs, so nothing counts as written.
    report.block = BlockReading{freshFill(3), freshFill(3), true};
    CamsubClientResult* result = packResult(report);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->blockRead, 0);
    EXPECT_EQ(result->writtenFields, 0u);
    EXPECT_EQ(result->blockComplete, 0);
    // These zeros mean \"not written\", not a result of zero. A caller can tell the two apart only
    // by writtenFields.
    EXPECT_EQ(result->successFlag, 0);
    EXPECT_EQ(result->resultCode, 0);
    EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_NONE);
    EXPECT_EQ(result->isUsb30Known, 0);
    ASSERT_NE(result->blockBytes, nullptr) << "the block as read is still given";
    // Byte 8 is the one deviceListBlock sets to 1; here the copy still shows the fill.
    EXPECT_EQ(result->blockBytes[8], kBlockFill);
    releaseResult(result);
}

// Where a run that timed out was: given only when its note was read, the
// export's name held by the result itself.
TEST(PackResult, WhereAHungRunWasOnlyWhenItsNoteWasRead) {
    // hangKnown has to be read first. A null export with hangKnown 1 means the run hung outside
    // the camera library; with hangKnown 0 it means nothing is known, and the command and device
    // are zero.
    const struct {
        const char* name;
        std::optional<RunNoteReading> hang;
        int known;
        const char* cameraExport;
    } cases[] = {
        {"in an export", RunNoteReading{RunNoteOutcome::Read, 5, 2, "ORVI_GetDeviceList"}, 1, "ORVI_GetDeviceList"},
        {"outside the camera library", RunNoteReading{RunNoteOutcome::Read, 5, 2, nullptr}, 1, nullptr},
        {"a note of another layout", RunNoteReading{RunNoteOutcome::UnknownRecord}, 0, nullptr},
        {"not timed out", std::nullopt, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunReport report;
        report.end = CAMSUB_CLIENT_TIMED_OUT;
        report.hang = c.hang;
        CamsubClientResult* result = packResult(report);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->hangKnown, c.known);
        EXPECT_EQ(result->hangCommand, c.known ? 5 : 0);
        EXPECT_EQ(result->hangDevice, c.known ? 2 : 0);
        // Passes for two null pointers but not for null against an empty string, so the unknown
        // export must really be null.
        EXPECT_STREQ(result->hangExport, c.cameraExport);
        // The result must not point at the report's text, because it may be kept longer than the
        // report.
        if (c.cameraExport != nullptr) EXPECT_NE(result->hangExport, c.hang->cameraExport) << "a copy of its own";
        releaseResult(result);
    }
}

// A parent that trusts a cut-short block of command 3 or 4 could start a
// second main application: the message says to look for its window.
TEST(DescribeCutShort, SaysWhatTheBlockCannot) {
    // A run that wrote something but did not finish. `complete` is the same block with the
    // finished mark added, so the two cases differ in that one flag.
    DecodedBlock headerOnly;
    headerOnly.written = CAMSUB_CLIENT_WROTE_DEVICE_NO;
    DecodedBlock complete = headerOnly;
    complete.complete = true;
    const std::string lookForTheWindow =
        " did not finish: whatever the block says, the main application may already "
        "be closed, or started again: look for its window (the marker) before "
        "starting it";
    // The warning needs all of these: command 3 or 4, an end other than completed, something
    // written in the block, and the block not complete. Take one away and the text is empty,
    // except that a run that timed out with a complete block is said to have finished its command.
    const struct {
        const char* name;
        CamsubClientEnd end;
        std::optional<std::int32_t> command;
        DecodedBlock block;
        std::string said;
    } cases[] = {
        // clang-format off
        {"command 4 cut short", CAMSUB_CLIENT_TIMED_OUT, 4, headerOnly, "; command 4" + lookForTheWindow},
        {"command 3 crashed", CAMSUB_CLIENT_CRASHED, 3, headerOnly, "; command 3" + lookForTheWindow},
        {"command 4 before it reached the block", CAMSUB_CLIENT_TIMED_OUT, 4, DecodedBlock{}, ""},
        {"command 5 cut short", CAMSUB_CLIENT_TIMED_OUT, 5, headerOnly, ""},
        {"arguments of a test tool", CAMSUB_CLIENT_TIMED_OUT, std::nullopt, headerOnly, ""},
        {"hung after its whole result", CAMSUB_CLIENT_TIMED_OUT, 5, complete, "; it had written its whole result first (the command had finished)"},
        {"ended by itself", CAMSUB_CLIENT_COMPLETED, 4, complete, ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text brings its own leading \"; \" or is empty.
        EXPECT_EQ(describeCutShort(c.end, c.command, c.block), c.said);
    }
}

TEST(EndAndStatusNames, UnknownValuesAreNamedSo) {
    EXPECT_STREQ(endName(CAMSUB_CLIENT_TIMED_OUT), "timed-out");
    // A value outside the enumeration gives a text and not a null pointer, so the name can be
    // printed without a check.
    EXPECT_STREQ(endName(static_cast<CamsubClientEnd>(99)), "unknown");
    EXPECT_STREQ(statusName(CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_STARTED), "main-application-started");
    EXPECT_STREQ(statusName(static_cast<CamsubClientStatus>(-1)), "unknown");
}

}  // namespace
}  // namespace camsub::client
