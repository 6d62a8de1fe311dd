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

TEST(ClassifyEnd, FromHowTheProcessEnded) {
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
        {ProcessEnd::Exited, 3, CAMSUB_CLIENT_OTHER_EXIT_CODE, "the program ended with exit code 3, which the subprogram never gives"},
        {ProcessEnd::Crashed, 0xC0000005u, CAMSUB_CLIENT_CRASHED, "the subprogram crashed with exception 0xC0000005"},
        {ProcessEnd::TimedOut, kTerminatedExitCode, CAMSUB_CLIENT_TIMED_OUT,
         "the subprogram did not end within 1500 ms and was terminated"},
        {ProcessEnd::NotStarted, 0, CAMSUB_CLIENT_NOT_STARTED, "the subprogram could not be started: no such file"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ProcessResult process;
        process.end = c.end;
        process.exitCode = c.exitCode;
        process.failure = "no such file";
        EXPECT_EQ(classifyEnd(process), c.expected);
        EXPECT_EQ(describeEnd(c.expected, process, 1500), c.message);
    }
}

std::vector<std::uint8_t> deviceListBlock() {
    std::vector<std::uint8_t> block(CAMSUB_BLOCK_SIZE, kBlockFill);
    const std::u16string_view status = CAMSUB_STATUS_DEVICE_LIST_DONE(u);
    std::memset(block.data() + 4, 0, 16);
    block[8] = 1;
    for (std::size_t i = 0; i <= status.size(); ++i) {
        const char16_t unit = i < status.size() ? status[i] : u'\0';
        block[332 + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
        block[332 + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    const char name[] = "cam\0tail";  // the bytes after the terminator are not the name's
    std::memcpy(block.data() + 844 + 4, name, sizeof name);
    block[844 + 523] = 0;
    return block;
}

// The subprogram ends a fault with its exception code, of either severity.
TEST(IsExceptionCode, EveryCodeWithTheTopBitSet) {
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
    EXPECT_EQ(std::string(result->output, result->outputLength), report.process.output);
    EXPECT_EQ(result->output[result->outputLength], '\0');
    EXPECT_STREQ(result->errorOutput, "fault\n");
    EXPECT_EQ(result->blockRead, 1);
    EXPECT_EQ(result->successFlag, 1);
    EXPECT_EQ(result->status, CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE);
    ASSERT_EQ(result->deviceCount, 1u);
    EXPECT_EQ(std::string(result->devices[0].name.bytes, result->devices[0].name.length), "cam");
    EXPECT_EQ(result->devices[0].name.bytes[3], '\0');
    EXPECT_EQ(result->devices[0].serialNumber.length, 0u);
    ASSERT_EQ(result->blockLength, CAMSUB_BLOCK_SIZE);
    EXPECT_EQ(std::memcmp(result->blockBytes, report.block->data(), CAMSUB_BLOCK_SIZE), 0);
    releaseResult(result);
}

TEST(PackResult, WithoutABlockEveryTextIsStillThere) {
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

// Where a run that timed out was: given only when its note was read, the
// export's name held by the result itself.
TEST(PackResult, WhereAHungRunWasOnlyWhenItsNoteWasRead) {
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
        EXPECT_STREQ(result->hangExport, c.cameraExport);
        if (c.cameraExport != nullptr) EXPECT_NE(result->hangExport, c.hang->cameraExport) << "a copy of its own";
        releaseResult(result);
    }
}

TEST(EndAndStatusNames, UnknownValuesAreNamedSo) {
    EXPECT_STREQ(endName(CAMSUB_CLIENT_TIMED_OUT), "timed-out");
    EXPECT_STREQ(endName(static_cast<CamsubClientEnd>(99)), "unknown");
    EXPECT_STREQ(statusName(CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_STARTED), "main-application-started");
    EXPECT_STREQ(statusName(static_cast<CamsubClientStatus>(-1)), "unknown");
}

}  // namespace
}  // namespace camsub::client
