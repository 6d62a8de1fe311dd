// The block as a parent reads it after a run: hand-made images of what the
// block held before the run and what the run left in it, the run's writes
// made in the run's own order and cut short wherever a run can be.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "client/block_decoding.h"

namespace camsub::client {
namespace {

// One seed serves every default Image, so the before and after images of a test start out
// identical and differ just where the builder steps wrote.
constexpr std::uint64_t kSeed = 42;
// Four fill bytes read as one signed word. It stands for a camera answer that happens to equal the
// fill.
constexpr std::int32_t kFillWord = static_cast<std::int32_t>(0xA5A5A5A5u);
// The block holds UTF-16 while the decoded text is UTF-8: these four characters are four units in
// the block and twelve bytes here.
const std::string kStartedUtf8 = "\xE5\x87\xA6\xE7\x90\x86\xE9\x96\x8B\xE5\xA7\x8B";
const std::string kDoneUtf8 = "\xE5\x87\xA6\xE7\x90\x86\xE5\xAE\x8C\xE4\xBA\x86";

// Builds a block image by chained steps, each writing into the same bytes and returning the image,
// so a later step overwrites an earlier one and a chain that stops early is a run that was cut
// short. The offsets are plain numbers and not taken from the SharedBlock struct, so a shifted
// field there does not shift these images with it.
class Image {
public:
    // The library's fill of one run.
    Image() : bytes_(freshFill(kSeed)) {}
    // A caller's block, every byte `fill`.
    explicit Image(std::uint8_t fill) { bytes_.fill(fill); }

    // Stores the lowest byte first, so 1 becomes 01 00 00 00. The cast to unsigned comes before
    // the shift so that negative values give their two's complement bytes: -4 becomes FC FF FF FF.
    Image& int32(std::size_t offset, std::int32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes_[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
        return *this;
    }
    // The header writes of a run, in their order, the first `steps` of them.
    Image& header(std::int32_t deviceNo, int steps = 4) {
        // DeviceNo comes first although it lies behind the other words in the block. The third
        // step writes successFlag and the reserved word together; with steps = 3 the status text
        // is still fill.
        if (steps > 0) int32(16, deviceNo);
        if (steps > 1) int32(4, 0);
        if (steps > 2) int32(8, 0).int32(12, 0);
        if (steps > 3) status(CAMSUB_STATUS_STARTED(u));
        return *this;
    }
    // resultCode goes in before successFlag. To stop a run between the two, a test uses int32(4,
    // ...) alone.
    Image& outcome(std::int32_t resultCode) { return int32(4, resultCode).int32(8, resultCode == 0 ? 1 : 0); }
    // The status text as setStatusText writes it, its first `units` units (all and the terminator by default).
    Image& status(std::u16string_view text, std::size_t units = 256) {
        // The index runs one past the text so that the terminator is written too, unless `units`
        // stops it sooner: 2 units of the started text leave two characters with fill behind them.
        // The default 256 is the whole field, so a text may have at most 255 units to keep its
        // terminator.
        for (std::size_t i = 0; i <= text.size() && i < units; ++i) {
            const char16_t unit = i < text.size() ? text[i] : u'\0';
            bytes_[332 + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
            bytes_[332 + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
        }
        return *this;
    }
    // A slot as command 5 writes it: ids, name and serial up to and with their terminator.
    Image& slot(std::size_t k, std::uint16_t vendorId, std::string_view name, std::string_view sn) {
        // Slot 1 starts at 844 + 588 = 1432. The bytes behind the two terminators, and offsets 520
        // and 521, are not touched and keep what the image held before.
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
        // The serial may have at most 64 bytes: its terminator then falls on 523 + 64 = 587, the
        // last byte of the slot. A longer one would spill into the next slot.
        bytes_[at + 523 + sn.size()] = 0;
        return *this;
    }
    // Adds no terminator, which is what makes it fit for a name broken off halfway or a serial
    // that fills its field. The range is not checked, so offset plus length must stay inside the
    // block.
    Image& raw(std::size_t offset, std::string_view data) {
        std::memcpy(&bytes_[offset], data.data(), data.size());
        return *this;
    }
    BlockBytes bytes() const { return BlockBytes(bytes_.data(), CAMSUB_BLOCK_SIZE); }

private:
    BlockImage bytes_{};
};

// The flag says that the block before the run was the library's own fill, where a byte that is
// still fill was not written. The temporary image lives until the return expression is done, so
// its bytes stay readable throughout the call.
DecodedBlock decodeOwn(const Image& after) { return decodeBlock({Image().bytes(), true}, after.bytes()); }
// With false the earlier content may be anything, so an unchanged field does not prove that the
// run left it alone.
DecodedBlock decodeCallers(const Image& before, const Image& after) {
    return decodeBlock({before.bytes(), false}, after.bytes());
}

// What a run has written once its header is complete. The tables below add the bits of later
// writes to it.
constexpr std::uint32_t kHeaderFields = CAMSUB_CLIENT_WROTE_DEVICE_NO | CAMSUB_CLIENT_WROTE_RESULT_CODE |
                                        CAMSUB_CLIENT_WROTE_SUCCESS_FLAG | CAMSUB_CLIENT_WROTE_STATUS_TEXT;

TEST(FreshFill, EveryByteIsTheFillButIsUsb30AndPType) {
    const BlockImage one = freshFill(1);
    const BlockImage two = freshFill(2);
    for (std::size_t i = 0; i < CAMSUB_BLOCK_SIZE; ++i) {
        // These eight bytes are IsUSB30 and PType. They take whatever the camera library answers,
        // so a fixed fill there could be mistaken for an answer, or an answer for the fill.
        if (i >= 324 && i < 332) continue;
        ASSERT_EQ(one[i], kBlockFill) << i;
    }
    EXPECT_NE(std::memcmp(&one[324], &two[324], 8), 0) << "a fresh value for each run";
    // The two words must differ within one fill as well as from run to run.
    EXPECT_NE(std::memcmp(&one[324], &one[328], 4), 0);
}

TEST(ClassifyStatus, EachStatusTextHasItsValue) {
    // The match is on the whole text: the done text with one space behind it is OTHER, and an
    // empty text is NONE, not OTHER.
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

// What each field says for every kind of block a run can leave in the
// library's own block: cut short at any write, or complete.
TEST(DecodeBlock, ACutShortRunGivesWhatItWroteAndNeverTheFill) {
    const std::u16string_view listDone = CAMSUB_STATUS_DEVICE_LIST_DONE(u);
    const struct {
        const char* name;
        Image after;
        // The bits of the fields the run is known to have written. The status text counts only
        // with its terminator, so the half-copied row has the same bits as the row that stops at
        // successFlag.
        std::uint32_t written;
        // Turns true with the outcome, not with the final status text. In the row where resultCode
        // 0 is written again, the image equals the one before it, since the header had already put
        // 0 there; successFlag still at 0 is what shows the run as unfinished. With resultCode -1
        // the load failure text must follow too, because that run writes it after its outcome.
        bool complete;
        // Stays at STARTED while the run is incomplete, even when the block already holds a later
        // text; statusText below gives that text all the same. An untouched block is NONE.
        CamsubClientStatus status;
        // A field that was not written is given as 0 and not as the fill, so with only DeviceNo
        // written resultCode is 0, not 0xA5A5A5A5.
        std::int32_t resultCode, successFlag, deviceNo;
        std::string statusText;
        // A slot that was begun but not finished is left out: the row with "part" as the start of
        // its second name counts one device.
        std::size_t devices;
    } cases[] = {
        // clang-format off
        {"untouched", Image(), 0, false, CAMSUB_CLIENT_STATUS_NONE, 0, 0, 0, "", 0},
        {"only DeviceNo", Image().header(3, 1), CAMSUB_CLIENT_WROTE_DEVICE_NO, false, CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 3, "", 0},
        {"header up to successFlag", Image().header(3, 3),
         CAMSUB_CLIENT_WROTE_DEVICE_NO | CAMSUB_CLIENT_WROTE_RESULT_CODE | CAMSUB_CLIENT_WROTE_SUCCESS_FLAG, false,
         CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 3, "", 0},
        {"status text half copied", Image().header(3, 3).status(CAMSUB_STATUS_STARTED(u), 2),
         CAMSUB_CLIENT_WROTE_DEVICE_NO | CAMSUB_CLIENT_WROTE_RESULT_CODE | CAMSUB_CLIENT_WROTE_SUCCESS_FLAG, false,
         CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 3, "", 0},
        {"header only", Image().header(3), kHeaderFields, false, CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 3, kStartedUtf8, 0},
        {"part of the slots", Image().header(0).slot(0, 1, "a", "S1").slot(1, 2, "b", "S2"),
         kHeaderFields | CAMSUB_CLIENT_WROTE_DEVICES, false, CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 0, kStartedUtf8, 2},
        {"a slot cut short in its name", Image().header(0).slot(0, 1, "a", "S1").raw(844 + 588 + 4, "part"),
         kHeaderFields | CAMSUB_CLIENT_WROTE_DEVICES, false, CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 0, kStartedUtf8, 1},
        {"every slot, status written, outcome not yet", Image().header(0).slot(0, 1, "a", "").status(listDone),
         kHeaderFields | CAMSUB_CLIENT_WROTE_DEVICES, false, CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 0,
         "orviZIL \xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9\xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x88\xE5\x8F\x96\xE5\xBE\x97\xE5\xAE\x8C\xE4\xBA\x86", 1},
        {"resultCode 0 written, successFlag 1 not yet", Image().header(0).slot(0, 1, "a", "").status(listDone).int32(4, 0),
         kHeaderFields | CAMSUB_CLIENT_WROTE_DEVICES, false, CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 0,
         "orviZIL \xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9\xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x88\xE5\x8F\x96\xE5\xBE\x97\xE5\xAE\x8C\xE4\xBA\x86", 1},
        {"complete", Image().header(2).slot(0, 1, "a", "").status(listDone).outcome(0),
         kHeaderFields | CAMSUB_CLIENT_WROTE_DEVICES, true, CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE, 0, 1, 2,
         "orviZIL \xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9\xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x88\xE5\x8F\x96\xE5\xBE\x97\xE5\xAE\x8C\xE4\xBA\x86", 1},
        {"command 3 closed, waiting before its outcome", Image().header(0).status(CAMSUB_STATUS_MAIN_APPLICATION_ENDED(u)),
         kHeaderFields, false, CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 0, "orviZIL ixo\xE7\xB5\x82\xE4\xBA\x86", 0},
        {"command 4 closed and started, before its outcome", Image().header(0).status(CAMSUB_STATUS_MAIN_APPLICATION_STARTED(u)),
         kHeaderFields, false, CAMSUB_CLIENT_STATUS_STARTED, 0, 0, 0, "orviZIL ixo\xE8\xB5\xB7\xE5\x8B\x95", 0},
        {"not a command: complete at -999", Image().header(5).outcome(-999), kHeaderFields, true,
         CAMSUB_CLIENT_STATUS_STARTED, -999, 0, 5, kStartedUtf8, 0},
        {"library not loaded, before its status text", Image().header(1).outcome(-1), kHeaderFields, false,
         CAMSUB_CLIENT_STATUS_STARTED, -1, 0, 1, kStartedUtf8, 0},
        {"library not loaded, complete", Image().header(1).outcome(-1).status(CAMSUB_STATUS_LIBRARY_LOAD_FAILED(u)),
         kHeaderFields, true, CAMSUB_CLIENT_STATUS_LIBRARY_LOAD_FAILED, -1, 0, 1, "DLL\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\x89\xE5\xA4\xB1\xE6\x95\x97", 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedBlock decoded = decodeOwn(c.after);
        EXPECT_EQ(decoded.written, c.written);
        EXPECT_EQ(decoded.unknown, 0u) << "the library's own fill shows every write";
        EXPECT_EQ(decoded.complete, c.complete);
        EXPECT_EQ(decoded.status, c.status);
        EXPECT_EQ(decoded.resultCode, c.resultCode);
        EXPECT_EQ(decoded.successFlag, c.successFlag);
        EXPECT_EQ(decoded.deviceNo, c.deviceNo);
        EXPECT_EQ(decoded.statusText, c.statusText);
        EXPECT_EQ(decoded.devices.size(), c.devices);
        // The image does not hold 0 here but the seeded values; they must come out as 0 because no
        // row of this table writes the two words.
        EXPECT_EQ(decoded.isUsb30, 0);
        EXPECT_EQ(decoded.pType, 0);
    }
}

// Known when the run wrote them, whatever the camera library answered: also
// the fill's own value; not known when the library lacks the export.
TEST(DecodeBlock, IsUsb30AndPTypeAreKnownByWhetherTheRunWroteThem) {
    // The deduced return type is Image and not a reference, so the caller gets a copy. Returning
    // the reference that the chain yields would leave it pointing at a temporary that is gone.
    const auto command1 = [] { return Image().header(3).status(CAMSUB_STATUS_DONE(u)); };
    const struct {
        const char* name;
        Image after;
        // The expected bits apart from the header's, which the check below masks off. An answer of
        // 0xA5A5A5A5 still counts as written, since these two words start from the seeded values
        // and not from 0xA5.
        std::uint32_t connectionFields;
        // A value whose bit is missing must be 0. That makes an answer of 0 and a missing export
        // look alike here, and only the bits tell them apart.
        std::int32_t isUsb30, pType;
    } cases[] = {
        // clang-format off
        {"both answers", command1().int32(324, 1).int32(328, 7).outcome(0),
         CAMSUB_CLIENT_WROTE_IS_USB30 | CAMSUB_CLIENT_WROTE_PTYPE, 1, 7},
        {"both answers the fill's value", command1().int32(324, kFillWord).int32(328, kFillWord).outcome(0),
         CAMSUB_CLIENT_WROTE_IS_USB30 | CAMSUB_CLIENT_WROTE_PTYPE, kFillWord, kFillWord},
        {"both answers 0", command1().int32(324, 0).int32(328, 0).outcome(0),
         CAMSUB_CLIENT_WROTE_IS_USB30 | CAMSUB_CLIENT_WROTE_PTYPE, 0, 0},
        {"no ORVI_GetPType", command1().int32(324, 1).outcome(0), CAMSUB_CLIENT_WROTE_IS_USB30, 1, 0},
        {"neither export", command1().outcome(0), 0, 0, 0},
        {"cut short after ORVI_IsUSB30", Image().header(3).int32(324, -4), CAMSUB_CLIENT_WROTE_IS_USB30, -4, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedBlock decoded = decodeOwn(c.after);
        EXPECT_EQ(decoded.written & ~kHeaderFields, c.connectionFields);
        EXPECT_EQ(decoded.isUsb30, c.isUsb30);
        EXPECT_EQ(decoded.pType, c.pType);
    }
}

// A block the caller made: what it held may be what a run writes, so a field
// the run left as it was may have been written again.
TEST(DecodeBlock, ACallersBlockSaysWhatCannotBeKnown) {
    const std::u16string_view listDone = CAMSUB_STATUS_DEVICE_LIST_DONE(u);
    const struct {
        const char* name;
        Image before;
        Image after;
        // A field can count as written without a changed byte. Over zeros, header(0) stores
        // DeviceNo 0 and resultCode 0 where 0 already stood, but the status text did change, and
        // it is written after them.
        std::uint32_t written;
        // Fields that look the same before and after but may have been written again with the same
        // value. After the done text these can be the two connection words, after the device list
        // text the slots, and after -999 none. DEVICES can be in both masks: over zeros slot 0 has
        // plainly changed, while the zero slots behind it leave the count open. Slots full of 0xAB
        // leave no such doubt.
        std::uint32_t unknown;
        // False for the same run repeated over its own result: no byte differs, so nothing shows
        // that this run got to its end, although the block holds a finished outcome.
        bool complete;
        std::size_t devices;
    } cases[] = {
        // clang-format off
        {"zeros, command 5 found one camera", Image(0), Image(0).header(0).slot(0, 1, "a", "").status(listDone).outcome(0),
         kHeaderFields | CAMSUB_CLIENT_WROTE_DEVICES, CAMSUB_CLIENT_WROTE_DEVICES, true, 1},
        {"zeros, command 5 found none", Image(0), Image(0).header(0).status(listDone).outcome(0),
         kHeaderFields, CAMSUB_CLIENT_WROTE_DEVICES, true, 0},
        {"zeros, command 1", Image(0), Image(0).header(0).status(CAMSUB_STATUS_DONE(u)).int32(324, 1).outcome(0),
         kHeaderFields | CAMSUB_CLIENT_WROTE_IS_USB30, CAMSUB_CLIENT_WROTE_PTYPE, true, 0},
        {"zeros, command 2", Image(0), Image(0).header(0).status(CAMSUB_STATUS_DONE(u)).outcome(0),
         kHeaderFields, CAMSUB_CLIENT_WROTE_IS_USB30 | CAMSUB_CLIENT_WROTE_PTYPE, true, 0},
        {"zeros, command 3 failed", Image(0), Image(0).header(0).outcome(-999), kHeaderFields, 0, true, 0},
        {"zeros, untouched", Image(0), Image(0), 0,
         CAMSUB_CLIENT_WROTE_DEVICE_NO | CAMSUB_CLIENT_WROTE_RESULT_CODE | CAMSUB_CLIENT_WROTE_SUCCESS_FLAG |
             CAMSUB_CLIENT_WROTE_IS_USB30 | CAMSUB_CLIENT_WROTE_PTYPE | CAMSUB_CLIENT_WROTE_DEVICES, false, 0},
        {"0xAB, untouched", Image(0xAB), Image(0xAB), 0, CAMSUB_CLIENT_WROTE_IS_USB30 | CAMSUB_CLIENT_WROTE_PTYPE, false, 0},
        {"0xAB, command 5 found two", Image(0xAB), Image(0xAB).header(1).slot(0, 1, "a", "").slot(1, 2, "b", "").status(listDone).outcome(0),
         kHeaderFields | CAMSUB_CLIENT_WROTE_DEVICES, 0, true, 2},
        {"the same run again over its own result", Image(0xAB).header(1).status(listDone).outcome(0),
         Image(0xAB).header(1).status(listDone).outcome(0), 0,
         kHeaderFields | CAMSUB_CLIENT_WROTE_IS_USB30 | CAMSUB_CLIENT_WROTE_PTYPE, false, 0},
        {"an earlier slot rewritten as it was", Image(0).slot(0, 1, "a", ""),
         Image(0).header(0).slot(0, 1, "a", "").slot(1, 2, "b", "").status(listDone).outcome(0),
         kHeaderFields | CAMSUB_CLIENT_WROTE_DEVICES, CAMSUB_CLIENT_WROTE_DEVICES, true, 2},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedBlock decoded = decodeCallers(c.before, c.after);
        EXPECT_EQ(decoded.written, c.written);
        EXPECT_EQ(decoded.unknown, c.unknown);
        EXPECT_EQ(decoded.complete, c.complete);
        EXPECT_EQ(decoded.devices.size(), c.devices);
        // In the repeated run the block still says successFlag 1 from before. An earlier success
        // must not be passed on as the result of this run.
        if (!c.complete) EXPECT_EQ(decoded.successFlag, 0);
    }
}

TEST(DecodeBlock, SlotFieldsAreTheBlocksBytes) {
    // The 64-byte serial is the longest that still has room for its terminator.
    const DecodedBlock decoded = decodeOwn(Image()
                                               .header(0)
                                               .slot(0, 0xABCD, "Caf\xE9 \xC3\xA9", std::string(64, 'S'))
                                               .status(CAMSUB_STATUS_DEVICE_LIST_DONE(u))
                                               .outcome(0));
    // Stops the test here when no slot was found, because the next line takes the first element.
    ASSERT_EQ(decoded.devices.size(), 1u);
    const DecodedDevice& device = decoded.devices[0];
    // Slot stores the low byte first, CD then AB, so this also catches swapped bytes.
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

// The count depends on which slots were written, not on what they say: an empty name and serial or
// a line feed in a name changes nothing. Four is the most a block can hold, as the fourth slot
// ends at 844 + 4 * 588 = 3196, the size of the block.
TEST(DecodeBlock, CountsTheSlotsTheRunWrote) {
    const std::u16string_view done = CAMSUB_STATUS_DEVICE_LIST_DONE(u);
    const auto list = [done] { return Image().header(0); };
    const struct {
        const char* name;
        Image after;
        std::size_t count;
    } cases[] = {
        // clang-format off
        {"no camera, or a null record list", list().status(done).outcome(0), 0},
        {"a slot written all zeros counts", list().slot(0, 0, "", "").status(done).outcome(0), 1},
        {"a name with a line feed is one slot", list().slot(0, 0x1111, "two\nlines", "S").status(done).outcome(0), 1},
        {"four slots", list().slot(0, 1, "a", "").slot(1, 2, "b", "").slot(2, 3, "c", "").slot(3, 4, "d", "").status(done).outcome(0), 4},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeOwn(c.after).devices.size(), c.count);
    }
}

// The 65 bytes go from 844 + 523 = 1367 to 1431 and overwrite the terminator that slot() had put
// at 1367. The next slot begins at 1432, so the length has to come from the size of the field.
TEST(DecodeBlock, AnUnterminatedSerialIsGivenWhole) {
    // A damaged slot must not be read past its field.
    const DecodedBlock decoded = decodeOwn(Image()
                                               .header(0)
                                               .slot(0, 1, "cam", "")
                                               .raw(844 + 523, std::string(65, 'T'))
                                               .status(CAMSUB_STATUS_DEVICE_LIST_DONE(u))
                                               .outcome(0));
    ASSERT_EQ(decoded.devices.size(), 1u);
    EXPECT_EQ(decoded.devices[0].serialNumber.bytes, std::string(65, 'T'));
    EXPECT_FALSE(decoded.devices[0].serialNumber.terminated);
}

TEST(DecodeBlock, AStatusTextTheRunNeverWritesIsNotTakenForOne) {
    // Three header steps leave out the started text, so the 255 letters are the first status this
    // image gets. They are well formed and terminated, yet they are no text a run writes, so the
    // field is reported as not written and empty.
    const DecodedBlock decoded = decodeOwn(Image().header(0, 3).status(std::u16string(255, u'x')));
    EXPECT_EQ(decoded.statusText, "");
    EXPECT_EQ(decoded.written & CAMSUB_CLIENT_WROTE_STATUS_TEXT, 0u);
}

}  // namespace
}  // namespace camsub::client
