/*
 * Runs the subprogram against a fake platform and compares the exit code, the console text, the
 * exact sequence of platform calls and the bytes left in the shared block. The fixture's fake
 * holds the file mappings, the console and the call log; run() builds a platform from it, and the
 * tests read the same fake afterwards. A mapping therefore has to be registered under its name
 * before run() is called, or the open fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "block/shared_block.h"
#include "driver/run.h"
#include "text/utf8.h"
#include "platform/fake/fake_platform.h"

namespace camsub {
namespace {

using platform::fake::CallLog;

class RunTest : public ::testing::Test {
protected:
    // A parent's block, pre-filled so that every byte the run changes shows.
    SharedBlock& createParentBlock(const std::u16string& name) {
        // The fake keeps the memory under the mapping's name, so the returned reference still
        // reads the block after the run has unmapped it. A second call with the same name refills
        // the block.
        auto& state = fake.fileMappings.existing[name];
        state.memory.assign(CAMSUB_BLOCK_SIZE, std::byte{0xA5});
        return *reinterpret_cast<SharedBlock*>(state.memory.data());
    }

    ExitCode run(std::vector<std::u16string_view> arguments) {
        arguments.insert(arguments.begin(), u"orviZILCAMSub.exe");
        platform::Platform os = fake.platform();
        return runSubprogram(arguments, os);
    }

    platform::fake::FakePlatform fake;
};

TEST_F(RunTest, WithoutArgumentsPrintsUsageAndFailsOnAPrivateBlock) {
    EXPECT_EQ(run({}), ExitCode::BlockReached);
    EXPECT_EQ(fake.console.output, "orviZILCAMSub -dDEVICE_NO -sSHAREDMEMMORYNAME\nError!\n");
    // No mapping call appears in the log, because no block was named.
    EXPECT_EQ(fake.calls, (CallLog{"stdout:orviZILCAMSub -dDEVICE_NO -sSHAREDMEMMORYNAME\n", "stdout:Error!\n"}));
}

TEST_F(RunTest, NotACommandFailsInTheNamedBlockWithoutLoadingTheLibrary) {
    for (const std::u16string_view command : {u"-c0", u"-c6", u"-c9", u"-cx"}) {
        SCOPED_TRACE(encodeUtf8(command));
        // The fake lives through the loop, so each command needs an empty log and console before
        // exact contents can be compared.
        fake.calls.clear();
        fake.console.output.clear();
        SharedBlock& block = createParentBlock(u"blk");
        std::vector<std::byte> before(CAMSUB_BLOCK_SIZE);
        std::memcpy(before.data(), &block, CAMSUB_BLOCK_SIZE);

        EXPECT_EQ(run({u"-d2", command, u"-s", u"blk"}), ExitCode::BlockReached);

        EXPECT_EQ(fake.console.output, "Opening shared memory: blk\nError!\n");
        EXPECT_EQ(block.blockSize, 0xA5A5A5A5u);
        EXPECT_EQ(block.DeviceNo, 2);
        EXPECT_EQ(block.resultCode, -999);
        EXPECT_EQ(block.successFlag, 0);
        EXPECT_EQ(block.reserved0, 0u);
        EXPECT_EQ(std::u16string(block.statusText), u"処理開始");
        // Everything after the status terminator, and the reserved bytes, as found.
        EXPECT_EQ(std::memcmp(block.reserved1, before.data() + 20, 304), 0);
        EXPECT_EQ(std::memcmp(&block.IsUSB30, before.data() + 324, 8), 0);
        // Four characters and a terminator take 5 * 2 = 10 bytes from offset 332, so the untouched
        // tail starts at 342 and is 3196 - 342 = 2854 bytes long.
        EXPECT_EQ(std::memcmp(&block.statusText[5], before.data() + 332 + 10, 3196 - 342), 0);
        EXPECT_EQ(fake.calls,
                  (CallLog{"stdout:Opening shared memory: blk\n", "OpenFileMapping(blk)", "MapViewOfFile(3196)",
                           "stdout:Error!\n", "UnmapViewOfFile", "CloseHandle(mapping)"}));
    }
}

TEST_F(RunTest, MissingBlockEndsWithExitCodeOne) {
    EXPECT_EQ(run({u"-c5", u"-s", u"absent"}), ExitCode::BlockNotOpened);
    EXPECT_EQ(fake.console.output, "Opening shared memory: absent\nFailed to open shared memory: absent\n");
    // No CloseHandle follows, because the open gave no handle.
    EXPECT_EQ(fake.calls, (CallLog{"stdout:Opening shared memory: absent\n", "OpenFileMapping(absent)",
                                   "stdout:Failed to open shared memory: absent\n"}));
}

TEST_F(RunTest, UnmappableBlockEndsWithExitCodeTwoAndClosesTheMapping) {
    // 1024 bytes are fewer than the 3196 the run asks to map, so the open works and the mapping
    // fails.
    fake.fileMappings.existing[u"small"].memory.resize(1024);
    EXPECT_EQ(run({u"-c5", u"-s", u"small"}), ExitCode::BlockNotMapped);
    EXPECT_EQ(fake.calls,
              (CallLog{"stdout:Opening shared memory: small\n", "OpenFileMapping(small)", "MapViewOfFile(3196)",
                       "CloseHandle(mapping)", "stdout:Failed to map view of shared memory\n"}));
}

TEST_F(RunTest, TheLastBlockNameIsTheOneOpened) {
    createParentBlock(u"B");
    EXPECT_EQ(run({u"-s", u"A", u"-s", u"B"}), ExitCode::BlockReached);
    EXPECT_EQ(fake.console.output, "Opening shared memory: A\nOpening shared memory: B\nError!\n");
    // Entries 0 and 1 are the console lines for A and B, which are printed even though A is not
    // opened.
    EXPECT_EQ(fake.calls[2], "OpenFileMapping(B)");
}

}  // namespace
}  // namespace camsub
