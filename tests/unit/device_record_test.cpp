/*
 * Checks how one raw camera record becomes a slot of the shared block, and how that slot becomes a
 * printed line. Each test builds records from field values, copies the first one into a slot
 * prefilled with 0xA5 and inspects the result, so bytes the copy should leave alone can be told
 * from bytes it wrote. The line test formats the copied slot rather than the record, so it depends
 * on the copy being right.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera/device_record.h"
#include "scripted_camera_library.h"

namespace camsub::testing {
namespace {

using camera::copyDeviceRecord;

// The filler is not zero, so a terminator found in the slot must have been written by the copy.
DeviceSlot dirtySlot() {
    DeviceSlot slot;
    std::memset(&slot, 0xA5, sizeof slot);
    return slot;
}

// The slot's bytes from `offset` on, as a string, for byte-exact comparisons.
std::string slotBytes(const DeviceSlot& slot, std::size_t offset, std::size_t count) {
    // The explicit count keeps zero bytes inside the string; building it from the pointer alone
    // would stop at the first one.
    return std::string(reinterpret_cast<const char*>(&slot) + offset, count);
}

// The two bytes of each 16-bit value differ, so swapped bytes or a read at a neighbouring offset
// would change the result.
TEST(CopyDeviceRecord, ReadsEachFieldAtItsOffsetAndLeavesTheReservedBytes) {
    DeviceRecords records({{0x1234, 0xBEEF, "N", 0x0102, 0xFFFE, 0xAB, "S"}});
    DeviceSlot slot = dirtySlot();
    copyDeviceRecord(records.data(), slot);
    EXPECT_EQ(slot.productId, 0x1234);
    EXPECT_EQ(slot.vendorId, 0xBEEF);
    EXPECT_EQ(slot.ChiID, 0x0102);
    EXPECT_EQ(slot.nDevType, 0xFFFE);
    EXPECT_EQ(slot.chUser, 0xAB);
    EXPECT_EQ(slotBytes(slot, 520, 2), "\xA5\xA5");
}

TEST(CopyDeviceRecord, CopiesTextsThroughTheirTerminatorAndCutsTheNameAtItsFirstColon) {
    struct Case {
        const char* name;
        std::string recordName;
        std::string recordSn;
        std::string nameField;  // the slot's name bytes from its start, the rest must be untouched
        std::string snField;    // likewise for SN
    };
    using namespace std::string_literals;
    // The s suffix keeps the embedded zeros. The cut replaces only the first colon with a zero,
    // and the text behind it is still copied: "Cam:A:B" becomes "Cam", zero, "A:B", zero.
    const Case cases[] = {
        {"several colons", "Cam:A:B", "SN1", "Cam\0A:B\0"s, "SN1\0"s},
        {"leading colon", ":front", "", "\0front\0"s, "\0"s},
        {"no colon", "Plain name", "X", "Plain name\0"s, "X\0"s},
        {"empty name", "", "0123456789", "\0"s, "0123456789\0"s},
        {"8-bit bytes", "\xE3\x82\xAB\xFF:x", "\x80\x81", "\xE3\x82\xAB\xFF\0x\0"s, "\x80\x81\0"s},
        {"64-byte SN", "A", std::string(64, 'S'), "A\0"s, std::string(64, 'S') + '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRecords records({{1, 2, c.recordName, 3, 4, 5, c.recordSn}});
        DeviceSlot slot = dirtySlot();
        copyDeviceRecord(records.data(), slot);
        // The name field is 512 bytes at offset 4 and the SN field 65 bytes at offset 523. For
        // "Cam:A:B" the copy writes 8 bytes, so the remaining 504 must still be filler.
        EXPECT_EQ(slotBytes(slot, 4, c.nameField.size()), c.nameField);
        EXPECT_EQ(slotBytes(slot, 4 + c.nameField.size(), 512 - c.nameField.size()),
                  std::string(512 - c.nameField.size(), '\xA5'));
        EXPECT_EQ(slotBytes(slot, 523, c.snField.size()), c.snField);
        EXPECT_EQ(slotBytes(slot, 523 + c.snField.size(), 65 - c.snField.size()),
                  std::string(65 - c.snField.size(), '\xA5'));
    }
}

// A full field loses its last character to the terminator: 512 name bytes give 511 characters, and
// 65 SN bytes give 64.
TEST(CopyDeviceRecord, TextsWithoutTerminatorAreCutToFitTheirField) {
    struct Case {
        const char* name;
        std::string recordName;
        std::string recordSn;
        std::string slotName;
        std::string slotSn;
        char lastNameByte;
        char lastSnByte;
    };
    std::string colonAt300(512, 'N');
    colonAt300[300] = ':';
    // The last byte shows how far the copy went. With the colon at 300 the name reads as 300
    // characters, yet byte 511 is zero because the whole field was written first; a short SN
    // leaves byte 64 as filler.
    const Case cases[] = {
        {"name fills its field", std::string(512, 'N'), "S", std::string(511, 'N'), "S", '\0', '\xA5'},
        {"colon inside an unterminated name", colonAt300, "S", std::string(300, 'N'), "S", '\0', '\xA5'},
        {"SN fills its field", "N", std::string(65, 'S'), "N", std::string(64, 'S'), '\xA5', '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The only record, so a read past its SN field runs off the allocation.
        DeviceRecords records({{1, 2, c.recordName, 0x0304, 0x0506, 0x07, c.recordSn}});
        DeviceSlot slot = dirtySlot();
        copyDeviceRecord(records.data(), slot);
        EXPECT_EQ(std::string(slot.name), c.slotName);
        EXPECT_EQ(slot.name[511], c.lastNameByte);
        EXPECT_EQ(std::string(slot.SN), c.slotSn);
        EXPECT_EQ(slot.SN[64], c.lastSnByte);
        // These numeric fields must survive a text that fills its field completely.
        EXPECT_EQ(slot.ChiID, 0x0304);
        EXPECT_EQ(slot.nDevType, 0x0506);
        EXPECT_EQ(slot.chUser, 0x07);
    }
}

TEST(DeviceLine, PrintsTheSlotWithFixedWidthsInUpperCase) {
    struct Case {
        const char* name;
        RecordFields fields;
        std::string line;
    };
    // The ids are padded to four hexadecimal digits but chUser is not, so 10 prints as A and 171
    // as AB. ChiID and nDevType are decimal, and 65535 would print as -1 if taken as signed
    // 16-bit.
    const Case cases[] = {
        // clang-format off
        {"small identifiers get leading zeros", {16, 255, "Cam", 1, 2, 10, "SN"},
         "00FF:0010 Cam chUser A ChiID 1, nDevType 2 SN: SN\n"},
        {"two-digit chUser", {0xabcd, 0xef01, "Cam", 0, 0, 171, "SN"},
         "EF01:ABCD Cam chUser AB ChiID 0, nDevType 0 SN: SN\n"},
        {"largest values print unsigned", {0xFFFF, 0xFFFF, "Cam", 65535, 65535, 255, "SN"},
         "FFFF:FFFF Cam chUser FF ChiID 65535, nDevType 65535 SN: SN\n"},
        {"zeros", {0, 0, "", 0, 0, 0, ""}, "0000:0000  chUser 0 ChiID 0, nDevType 0 SN: \n"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRecords records({c.fields});
        DeviceSlot slot = dirtySlot();
        copyDeviceRecord(records.data(), slot);
        EXPECT_EQ(camera::deviceLine(slot), c.line);
    }
}

}  // namespace
}  // namespace camsub::testing
