// The block as a parent reads it after a run: hand-made images of what runs
// leave in a block the library filled first.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "client/block_decoding.h"

namespace camsub::client {
namespace {

class BlockImage {
public:
    BlockImage() { bytes_.fill(kBlockFill); }

    BlockImage& int32(std::size_t offset, std::int32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes_[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
        return *this;
    }
    // The header every run that reached the block writes, and the outcome.
    BlockImage& outcome(std::int32_t resultCode, std::u16string_view status, std::int32_t deviceNo = 0) {
        int32(4, resultCode).int32(8, resultCode == 0 ? 1 : 0).int32(12, 0).int32(16, deviceNo);
        return status16(status, true);
    }
    BlockImage& status16(std::u16string_view text, bool terminated) {
        for (std::size_t i = 0; i <= text.size() && i < CAMSUB_STATUS_TEXT_UNITS; ++i) {
            if (i == text.size() && !terminated) break;
            const char16_t unit = i < text.size() ? text[i] : u'\0';
            bytes_[332 + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
            bytes_[332 + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
        }
        return *this;
    }
    // A slot as command 5 writes it: ids, name and serial up to and with their terminator.
    BlockImage& slot(std::size_t k, std::uint16_t vendorId, std::string_view name, std::string_view sn) {
        const std::size_t at = 844 + 588 * k;
        bytes_[at + 0] = 0x34, bytes_[at + 1] = 0x12;  // productId 0x1234
        bytes_[at + 2] = static_cast<std::uint8_t>(vendorId & 0xFF),
                    bytes_[at + 3] = static_cast<std::uint8_t>(vendorId >> 8);
        std::memcpy(&bytes_[at + 4], name.data(), name.size());
        bytes_[at + 4 + name.size()] = 0;
        bytes_[at + 516] = 7, bytes_[at + 517] = 0;  // ChiID
        bytes_[at + 518] = 3, bytes_[at + 519] = 0;  // nDevType
        bytes_[at + 522] = 0x5C;                     // chUser
        std::memcpy(&bytes_[at + 523], sn.data(), sn.size());
        bytes_[at + 523 + sn.size()] = 0;
        return *this;
    }
    BlockImage& raw(std::size_t offset, std::string_view data) {
        std::memcpy(&bytes_[offset], data.data(), data.size());
        return *this;
    }
    BlockBytes bytes() const { return BlockBytes(bytes_.data(), CAMSUB_BLOCK_SIZE); }

private:
    std::array<std::uint8_t, CAMSUB_BLOCK_SIZE> bytes_{};
};

TEST(ClassifyStatus, EachStatusTextHasItsValue) {
    const struct {
        std::u16string_view text;
        CamsubClientStatus status;
    } cases[] = {
        {CAMSUB_STATUS_STARTED(u), CAMSUB_CLIENT_STATUS_STARTED},
        {CAMSUB_STATUS_DONE(u), CAMSUB_CLIENT_STATUS_DONE},
        {CAMSUB_STATUS_LIBRARY_LOAD_FAILED(u), CAMSUB_CLIENT_STATUS_LIBRARY_LOAD_FAILED},
        {CAMSUB_STATUS_MAIN_APPLICATION_ENDED(u), CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_ENDED},
        {CAMSUB_STATUS_MAIN_APPLICATION_STARTED(u), CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_STARTED},
        {CAMSUB_STATUS_DEVICE_LIST_DONE(u), CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE},
        {u"", CAMSUB_CLIENT_STATUS_NONE},
        {u"orviZIL ixo", CAMSUB_CLIENT_STATUS_OTHER},  // a prefix of two known texts is neither
        {u"\u51E6\u7406\u5B8C\u4E86 ", CAMSUB_CLIENT_STATUS_OTHER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        EXPECT_EQ(classifyStatus(c.text), c.status);
    }
}

TEST(DecodeBlock, HeaderStatusAndConnectionWords) {
    const struct {
        const char* name;
        BlockImage image;
        CamsubClientStatus status;
        std::string statusText;
        bool isUsb30Known;
        bool pTypeKnown;
    } cases[] = {
        // clang-format off
        {"command 1 with both answers", BlockImage().outcome(0, CAMSUB_STATUS_DONE(u), 3).int32(324, 1).int32(328, 0),
         CAMSUB_CLIENT_STATUS_DONE, "\xE5\x87\xA6\xE7\x90\x86\xE5\xAE\x8C\xE4\xBA\x86", true, true},
        {"command 1 without ORVI_GetPType", BlockImage().outcome(0, CAMSUB_STATUS_DONE(u), 3).int32(324, 1),
         CAMSUB_CLIENT_STATUS_DONE, "\xE5\x87\xA6\xE7\x90\x86\xE5\xAE\x8C\xE4\xBA\x86", true, false},
        {"command 2 leaves the words alone", BlockImage().outcome(0, CAMSUB_STATUS_DONE(u), 3), CAMSUB_CLIENT_STATUS_DONE,
         "\xE5\x87\xA6\xE7\x90\x86\xE5\xAE\x8C\xE4\xBA\x86", false, false},
        {"stale words under another status", BlockImage().outcome(-999, CAMSUB_STATUS_STARTED(u), 3).int32(324, 1),
         CAMSUB_CLIENT_STATUS_STARTED, "\xE5\x87\xA6\xE7\x90\x86\xE9\x96\x8B\xE5\xA7\x8B", false, false},
        {"status text without a terminator", BlockImage().status16(std::u16string(256, u'x'), false),
         CAMSUB_CLIENT_STATUS_NONE, "", false, false},
        {"status text of 255 units", BlockImage().status16(std::u16string(255, u'x'), true), CAMSUB_CLIENT_STATUS_OTHER,
         std::string(255, 'x'), false, false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedBlock decoded = decodeBlock(c.image.bytes());
        EXPECT_EQ(decoded.status, c.status);
        EXPECT_EQ(decoded.statusText, c.statusText);
        EXPECT_EQ(decoded.isUsb30Known, c.isUsb30Known);
        EXPECT_EQ(decoded.pTypeKnown, c.pTypeKnown);
        EXPECT_TRUE(decoded.devices.empty());
    }
    const DecodedBlock command1 =
        decodeBlock(BlockImage().outcome(0, CAMSUB_STATUS_DONE(u), 3).int32(324, 1).int32(328, -5).bytes());
    EXPECT_EQ(command1.resultCode, 0);
    EXPECT_EQ(command1.successFlag, 1);
    EXPECT_EQ(command1.deviceNo, 3);
    EXPECT_EQ(command1.isUsb30, 1);
    EXPECT_EQ(command1.pType, -5);
}

TEST(DecodeBlock, CountsTheSlotsTheRunWrote) {
    const std::u16string_view done = CAMSUB_STATUS_DEVICE_LIST_DONE(u);
    const struct {
        const char* name;
        BlockImage image;
        std::size_t count;
    } cases[] = {
        // clang-format off
        {"no camera, or a null record list", BlockImage().outcome(0, done), 0},
        {"two cameras", BlockImage().outcome(0, done).slot(0, 0x1111, "cam A", "SN1").slot(1, 0x2222, "cam B", "SN2"), 2},
        {"a slot written all zeros counts", BlockImage().outcome(0, done).slot(0, 0, "", ""), 1},
        {"a name with a line feed is one slot", BlockImage().outcome(0, done).slot(0, 0x1111, "two\nlines", "S"), 1},
        {"a count line beyond four still gives four slots",
         BlockImage().outcome(0, done).slot(0, 1, "a", "").slot(1, 2, "b", "").slot(2, 3, "c", "").slot(3, 4, "d", ""), 4},
        {"slots of an earlier run under a failed run", BlockImage().outcome(-999, CAMSUB_STATUS_STARTED(u)).slot(0, 1, "old", ""), 0},
        {"library not loaded", BlockImage().outcome(-1, CAMSUB_STATUS_LIBRARY_LOAD_FAILED(u)).slot(0, 1, "old", ""), 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeBlock(c.image.bytes()).devices.size(), c.count);
    }
}

TEST(DecodeBlock, SlotFieldsAreTheBlocksBytes) {
    const DecodedBlock decoded = decodeBlock(BlockImage()
                                                 .outcome(0, CAMSUB_STATUS_DEVICE_LIST_DONE(u))
                                                 .slot(0, 0xABCD, "Caf\xE9 \xC3\xA9", std::string(64, 'S'))
                                                 .bytes());
    ASSERT_EQ(decoded.devices.size(), 1u);
    const DecodedDevice& device = decoded.devices[0];
    EXPECT_EQ(device.vendorId, 0xABCD);
    EXPECT_EQ(device.productId, 0x1234);
    EXPECT_EQ(device.ChiID, 7);
    EXPECT_EQ(device.nDevType, 3);
    EXPECT_EQ(device.chUser, 0x5C);
    // Not converted: 0xE9 and the pair C3 A9 stay apart.
    EXPECT_EQ(device.name.bytes, "Caf\xE9 \xC3\xA9");
    EXPECT_TRUE(device.name.terminated);
    EXPECT_EQ(device.serialNumber.bytes, std::string(64, 'S'));
    EXPECT_TRUE(device.serialNumber.terminated);
}

TEST(DecodeBlock, AnUnterminatedSerialIsGivenWhole) {
    // A damaged slot must not be read past its field.
    const DecodedBlock decoded = decodeBlock(BlockImage()
                                                 .outcome(0, CAMSUB_STATUS_DEVICE_LIST_DONE(u))
                                                 .slot(0, 1, "cam", "")
                                                 .raw(844 + 523, std::string(65, 'T'))
                                                 .bytes());
    ASSERT_EQ(decoded.devices.size(), 1u);
    EXPECT_EQ(decoded.devices[0].serialNumber.bytes, std::string(65, 'T'));
    EXPECT_FALSE(decoded.devices[0].serialNumber.terminated);
}

}  // namespace
}  // namespace camsub::client
