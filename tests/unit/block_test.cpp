/*
 * Checks the functions that write the shared block's status text, header and outcome, and the two
 * ways to get a block: private memory or a named mapping. The writer tests start from a block full
 * of 0xA5, and several compare it with a copy taken before the call, so a stray write shows as
 * well as a missing one. The mapping tests run against a fake platform; its call log holds the
 * system calls in order, which is how cleanup after failure and on release is checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "block/block_holder.h"
#include "block/shared_block.h"
#include "platform/fake/fake_platform.h"

namespace camsub {
namespace {

// With 0xA5 in every byte each status unit reads 0xA5A5 and there is no zero anywhere, so a
// terminator found later was put there by the code under test. A zeroed block would hide a missing
// one.
SharedBlock dirtyBlock() {
    SharedBlock block;
    std::memset(&block, 0xA5, sizeof block);
    return block;
}

// Reads up to the first zero unit, so it may be called only after a terminator has been written; a
// block fresh from dirtyBlock has none.
std::u16string statusTextOf(const SharedBlock& block) { return std::u16string(block.statusText); }

TEST(SetStatusText, StoresAtMost255UnitsAndATerminator) {
    struct Case {
        const char* name;
        std::size_t length;
        // Also the index of the terminator. For 256 and 300 units it is 255, the last unit of the
        // field, which leaves no tail to compare.
        std::size_t stored;
    };
    const Case cases[] = {
        {"254 units", 254, 254},
        {"255 units", 255, 255},
        {"256 units", 256, 255},
        {"300 units", 300, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedBlock block = dirtyBlock();
        const SharedBlock before = block;
        std::u16string text;
        // The letters run from A to Z and start again at unit 26, so a dropped or shifted unit
        // changes the text, which a single repeated letter would not show.
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char16_t>(u'A' + i % 26);
        setStatusText(block, text);
        EXPECT_EQ(statusTextOf(block), text.substr(0, c.stored));
        EXPECT_EQ(block.statusText[c.stored], u'\0');
        // Units behind the terminator keep what they held.
        for (std::size_t i = c.stored + 1; i < CAMSUB_STATUS_TEXT_UNITS; ++i) {
            EXPECT_EQ(block.statusText[i], before.statusText[i]) << "unit " << i;
        }
        // The device slots begin right behind the status text and PType ends right before it, so
        // writing past either end of the field shows in these two checks.
        EXPECT_EQ(std::memcmp(block.devices, before.devices, sizeof block.devices), 0);
        EXPECT_EQ(block.PType, before.PType);
    }
}

TEST(SetStatusText, ShorterTextLeavesTheOldTailBehindItsTerminator) {
    SharedBlock block = dirtyBlock();
    setStatusText(block, status::kDeviceListDone);
    setStatusText(block, status::kStarted);
    EXPECT_EQ(statusTextOf(block), status::kStarted);
    // kStarted takes units 0 to 3 and its terminator unit 4, so the older text survives from unit
    // 5 on.
    const std::u16string_view tail(block.statusText + 5, status::kDeviceListDone.size() - 5);
    EXPECT_EQ(tail, status::kDeviceListDone.substr(5));
    // The older text has 19 units, so its own terminator still stands at index 19.
    EXPECT_EQ(block.statusText[status::kDeviceListDone.size()], u'\0');
}

TEST(SetStatusText, StopsAtAnEmbeddedZero) {
    SharedBlock block = dirtyBlock();
    // The length is given because a view made from the bare literal would end at the zero and the
    // test would never offer the units behind it.
    setStatusText(block, std::u16string_view(u"ab\0cd", 5));
    EXPECT_EQ(statusTextOf(block), u"ab");
    // Unit 2 is the terminator; unit 3, where 'c' would have gone, still holds the fill.
    EXPECT_EQ(block.statusText[3], static_cast<char16_t>(0xA5A5));
}

TEST(InitBlockHeader, WritesOnlyTheHeaderFieldsOverADirtyBlock) {
    SharedBlock block = dirtyBlock();
    const SharedBlock before = block;
    initBlockHeader(block, 7);

    EXPECT_EQ(block.blockSize, before.blockSize);
    EXPECT_EQ(block.DeviceNo, 7);
    EXPECT_EQ(block.resultCode, 0);
    EXPECT_EQ(block.successFlag, 0);
    EXPECT_EQ(block.reserved0, 0u);
    EXPECT_EQ(statusTextOf(block), u"処理開始");
    EXPECT_EQ(std::memcmp(block.reserved1, before.reserved1, sizeof block.reserved1), 0);
    EXPECT_EQ(block.IsUSB30, before.IsUSB30);
    EXPECT_EQ(block.PType, before.PType);
    // The started text and its terminator fill units 0 to 4. The other 251 units, 502 bytes, must
    // be as they were.
    EXPECT_EQ(std::memcmp(block.statusText + 5, before.statusText + 5, (CAMSUB_STATUS_TEXT_UNITS - 5) * 2), 0);
    EXPECT_EQ(std::memcmp(block.devices, before.devices, sizeof block.devices), 0);
}

TEST(SetOutcome, SuccessFlagIsSetExactlyForZero) {
    const struct {
        Outcome outcome;
        // The flag is not a sign test: 1 is as much a failure as -1, and 0 alone gives success.
        std::int32_t flag;
    } cases[] = {{0, 1}, {-1, 0}, {-999, 0}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        SharedBlock block = dirtyBlock();
        setOutcome(block, c.outcome);
        EXPECT_EQ(block.resultCode, c.outcome);
        EXPECT_EQ(block.successFlag, c.flag);
    }
}

TEST(StatusTexts, HaveTheirDocumentedUnits) {
    // The expected texts are spelled as escapes, so they stay the same 16-bit units whatever
    // encoding the source is read in.
    EXPECT_EQ(status::kStarted, std::u16string_view(u"\u51E6\u7406\u958B\u59CB"));
    EXPECT_EQ(status::kDone, std::u16string_view(u"\u51E6\u7406\u5B8C\u4E86"));
    EXPECT_EQ(status::kLibraryLoadFailed, std::u16string_view(u"DLL\u30ED\u30FC\u30C9\u5931\u6557"));
    EXPECT_EQ(status::kMainApplicationEnded, std::u16string_view(u"orviZIL ixo\u7D42\u4E86"));
    EXPECT_EQ(status::kMainApplicationStarted, std::u16string_view(u"orviZIL ixo\u8D77\u52D5"));
    EXPECT_EQ(status::kDeviceListDone,
              std::u16string_view(u"orviZIL \u30C7\u30D0\u30A4\u30B9\u30EA\u30B9\u30C8\u53D6\u5F97\u5B8C\u4E86"));
}

TEST(AllocatePrivateBlock, IsClearedWithItsSizeSet) {
    BlockHolder holder = allocatePrivateBlock();
    EXPECT_EQ(holder.mode(), BlockHolder::Mode::Private);
    const SharedBlock& block = holder.block();
    EXPECT_EQ(block.blockSize, CAMSUB_BLOCK_SIZE);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    // Starts behind blockSize, the one field that is not zero, and goes byte by byte so that
    // reserved fields and the tails of texts are covered too.
    for (std::size_t i = sizeof block.blockSize; i < sizeof block; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

class NamedBlockTest : public ::testing::Test {
protected:
    platform::fake::FakePlatform fake;
};

TEST_F(NamedBlockTest, MissingMappingIsAnOpenFailure) {
    auto result = openNamedBlock(fake.fileMappings, u"nothing");
    ASSERT_TRUE(std::holds_alternative<BlockFailure>(result));
    EXPECT_EQ(std::get<BlockFailure>(result), BlockFailure::OpenFailed);
}

TEST_F(NamedBlockTest, MapFailureClosesTheMappingAgain) {
    // The second value, true, makes the fake refuse the view although the mapping opens. No view
    // exists then, so the expected log has a CloseHandle but no UnmapViewOfFile.
    fake.fileMappings.existing[u"blk"] = {std::vector<std::byte>(CAMSUB_BLOCK_SIZE), true};
    auto result = openNamedBlock(fake.fileMappings, u"blk");
    ASSERT_TRUE(std::holds_alternative<BlockFailure>(result));
    EXPECT_EQ(std::get<BlockFailure>(result), BlockFailure::MapFailed);
    EXPECT_EQ(fake.calls,
              (platform::fake::CallLog{"OpenFileMapping(blk)", "MapViewOfFile(3196)", "CloseHandle(mapping)"}));
}

TEST_F(NamedBlockTest, ReleaseUnmapsTheViewBeforeClosingTheMapping) {
    fake.fileMappings.existing[u"blk"] = {std::vector<std::byte>(CAMSUB_BLOCK_SIZE, std::byte{0x5A})};
    auto result = openNamedBlock(fake.fileMappings, u"blk");
    ASSERT_TRUE(std::holds_alternative<BlockHolder>(result));
    BlockHolder& holder = std::get<BlockHolder>(result);
    EXPECT_EQ(holder.mode(), BlockHolder::Mode::Named);
    EXPECT_EQ(holder.block().blockSize, 0x5A5A5A5Au);  // read as found, never written
    releaseBlock(holder);
    // The whole log is compared, so a second release call or a changed order fails as well. The
    // mapped size 3196 is 844 bytes before the slots plus four slots of 588.
    EXPECT_EQ(fake.calls, (platform::fake::CallLog{"OpenFileMapping(blk)", "MapViewOfFile(3196)", "UnmapViewOfFile",
                                                   "CloseHandle(mapping)"}));
}

}  // namespace
}  // namespace camsub
