// Archives written in memory and read back, and crafted archives the reader
// refuses, each with its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_format.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"

namespace camsub::archive {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Passed to nearly every writer here. The seconds are odd on purpose of the check further down:
// DOS time counts in steps of two seconds, so 31 is kept as 15 and reads back as 30.
constexpr DosTime kStamp{2024, 5, 17, 13, 45, 31};
// 1 MiB, the bound on uncompressed bytes given to most reads. The case "beyond the bytes allowed"
// quotes it as 1048576 in its expected message, so the two change together.
constexpr std::uint64_t kMostBytes = 1 << 20;

Bytes text(std::string_view chars) { return Bytes(chars.begin(), chars.end()); }

// The seed is fixed and the standard defines this generator's sequence, so each run gets the same
// bytes, and a shorter result is a prefix of a longer one. Each byte is the low eight bits of one
// output, which leaves deflate nothing to shrink.
Bytes incompressible(std::size_t size) {
    std::mt19937 random(7);
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// A refused entry is reported by its name and the rest are still added. EXPECT is needed because
// gtest's ASSERT macros return without a value and cannot stand in a function that returns one.
Bytes archiveOf(const std::vector<std::pair<std::string, Bytes>>& entries) {
    ZipWriter writer(kStamp);
    for (const auto& [name, bytes] : entries) EXPECT_TRUE(writer.add(name, bytes)) << name;
    return writer.finish();
}

// The archive's records, found as a reader finds them: from the end record.
std::size_t centralAt(const Bytes& archive) {
    // Takes the end record to be the very last bytes, which holds only while the archive has no
    // comment and has not been cut at its end. It does hold after bytes are removed from the
    // front, though the offset read is then the old one.
    return zip::get32(archive, archive.size() - zip::kEndRecordSize + zip::kEndDirectoryOffset);
}

// Zip fields are little-endian, so the low byte goes first: 0x1234 is written as 34 12. Nothing
// checks the range; both bytes must already exist.
void set16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// The low half goes first as well, so 0x12345678 becomes 78 56 34 12.
void set32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    set16(bytes, at, static_cast<std::uint16_t>(value));
    set16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// A field the first entry's local header and central record share, set in both.
void setBoth32(Bytes& archive, std::size_t field, std::uint32_t value) {
    // The first local header starts at byte 0 of the archive, so no base is added here, while the
    // central record's place has to be looked up. Changing both copies keeps them in agreement, so
    // the reader gets past its comparison of the two and reaches the check a case is about.
    set32(archive, zip::kLocalCommonOffset + field, value);
    set32(archive, centralAt(archive) + zip::kCentralCommonOffset + field, value);
}
// The 16-bit counterpart, for the flags and the method. Only the first entry changes; later
// entries keep their own fields.
void setBoth16(Bytes& archive, std::size_t field, std::uint16_t value) {
    set16(archive, zip::kLocalCommonOffset + field, value);
    set16(archive, centralAt(archive) + zip::kCentralCommonOffset + field, value);
}

// Every occurrence of a name (in the local header and the central record) renamed.
void rename(Bytes& archive, std::string_view from, std::string_view to) {
    // A name of another length would shift all that follows it and contradict the recorded name
    // lengths and offsets. On a mismatch this returns from the helper only, and the calling test
    // goes on with the archive unchanged.
    ASSERT_EQ(from.size(), to.size());
    // The search covers the raw archive, entry data included, so a case's old name must not also
    // occur in its stored bytes. It resumes after each replacement, so it ends even when the new
    // name contains the old one.
    for (auto at = archive.begin(); (at = std::search(at, archive.end(), from.begin(), from.end())) != archive.end();) {
        at = std::copy(to.begin(), to.end(), at);
    }
}

// The entries cover an empty one, a single byte, a name beyond ASCII, and large data that does and
// does not shrink. Together they hold over 4.2 million bytes, while the bound at the end is
// 2695536, so it fails if the 3 MiB of repeated bytes is merely stored.
TEST(ZipTest, EntriesComeBackAsWrittenInTheirOrder) {
    const std::vector<std::pair<std::string, Bytes>> entries = {
        {"empty.txt", {}},
        {"one.bin", {0x42}},
        {"report.txt", text("camera 0: connected\ncamera 1: not connected\n")},
        {"dumps/K\xC3\xA4se.dmp", incompressible(70000)},
        {"large/repeated.log", Bytes(3 << 20, 'x')},
        {"large/mixed.bin", incompressible(1 << 20)},
    };
    const Bytes archive = archiveOf(entries);
    // 8 MiB leaves room for the roughly 4 MiB the entries hold; kMostBytes would refuse them.
    const ZipReadResult read = readZip(archive, 8 << 20);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.entries.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(read.entries[i].name, entries[i].first);
        // Compared as a plain condition so that a failure names the entry instead of printing the
        // bytes of both vectors.
        EXPECT_TRUE(read.entries[i].bytes == entries[i].second) << entries[i].first;
    }
    // The repeated bytes were deflated: the archive is far smaller than what it holds.
    EXPECT_LT(archive.size(), (3u << 20) / 2 + 70000 + (1u << 20) + 4096);
}

TEST(ZipTest, EachEntryIsDeflatedOnlyWhenThatIsSmallerAndCarriesWhatEveryExtractorReads) {
    struct Case {
        Bytes bytes;
        std::uint16_t method;
    };
    // Stored is expected wherever deflating gains nothing: for no bytes, for one byte and for
    // random ones. The short text is there because its repetition alone is enough to make deflate
    // pay.
    const Case cases[] = {
        {{}, zip::kMethodStored},
        {{0x42}, zip::kMethodStored},
        {incompressible(5000), zip::kMethodStored},
        {Bytes(5000, 'a'), zip::kMethodDeflated},
        {text("a short text, repeated; a short text, repeated"), zip::kMethodDeflated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        const Bytes archive = archiveOf({{"entry", c.bytes}});
        // Both copies of the shared fields are checked, since some extractors go by the local
        // header and others by the central directory.
        for (const std::size_t common :
             {std::size_t{zip::kLocalCommonOffset}, centralAt(archive) + zip::kCentralCommonOffset}) {
            EXPECT_EQ(zip::get16(archive, common + zip::common::kMethod), c.method);
            // Expected of stored entries too, not only of deflated ones.
            EXPECT_EQ(zip::get16(archive, common + zip::common::kVersionNeeded), 20);
            // The whole flag word is compared, so any further bit fails the test. The UTF-8 flag
            // is expected even though this name is plain ASCII.
            EXPECT_EQ(zip::get16(archive, common + zip::common::kFlags), zip::kFlagUtf8Name);
            // 2024-05-17 13:45:30, the seconds halved.
            EXPECT_EQ(zip::get16(archive, common + zip::common::kDate), (44 << 9) | (5 << 5) | 17);
            // Hours sit above bit 11, minutes above bit 5 and halved seconds below: 26624 + 1440 +
            // 15 = 28079.
            EXPECT_EQ(zip::get16(archive, common + zip::common::kTime), (13 << 11) | (45 << 5) | 15);
            EXPECT_EQ(zip::get32(archive, common + zip::common::kSize), c.bytes.size());
        }
        const std::size_t stored = zip::get32(archive, zip::kLocalCommonOffset + zip::common::kCompressedSize);
        // Checks both directions at once: a stored entry takes exactly its own size, and a
        // deflated one must not.
        EXPECT_EQ(c.method == zip::kMethodStored, stored == c.bytes.size());
    }
}

TEST(ZipTest, AStampBeyondWhatDosTimeHoldsIsBroughtToItsNearestEnd) {
    struct Case {
        DosTime stamp;
        std::uint16_t date;
        std::uint16_t time;
    };
    // The year is counted from 1980 in seven bits, so the words expected stand for 1980-01-01
    // 00:00:00 and 2107-12-31 23:59:58. In the second stamp every field is out of range: month 13
    // becomes 12, day 40 becomes 31, and 61 seconds become 59, halved to 29.
    const Case cases[] = {
        {{1970, 1, 1, 0, 0, 0}, (0 << 9) | (1 << 5) | 1, 0},
        {{2200, 13, 40, 25, 61, 61}, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
    };
    for (const Case& c : cases) {
        ZipWriter writer(c.stamp);
        ASSERT_TRUE(writer.add("a", text("x")));
        const Bytes archive = writer.finish();
        EXPECT_EQ(zip::get16(archive, zip::kLocalCommonOffset + zip::common::kDate), c.date);
        EXPECT_EQ(zip::get16(archive, zip::kLocalCommonOffset + zip::common::kTime), c.time);
    }
}

TEST(ZipTest, TheWriterRefusesAnUnsafeOrRepeatedNameAndAddsNothing) {
    ZipWriter writer(kStamp);
    ASSERT_TRUE(writer.add("dumps/a.dmp", text("first")));
    // The last two names repeat the entry added above, one exactly and one in other letter case,
    // so that entry has to be in place first. The others are refused for their form alone.
    for (std::string_view name : {"../a", "/a", "C:a", "a\\b", "CON", "", "dumps/a.dmp", "DUMPS/A.DMP"}) {
        EXPECT_FALSE(writer.add(name, text("second"))) << name;
    }
    // Finishing after the refusals shows that they left the writer usable, and that the repeated
    // name did not replace the first entry's bytes.
    const ZipReadResult read = readZip(writer.finish(), kMostBytes);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].bytes, text("first"));
}

TEST(ZipTest, TheWriterStopsAtTheClassicFormatsCountOfEntries) {
    ZipWriter writer(kStamp);
    // Empty entries keep the total at zero bytes, so kMostBytes cannot be what stops the read. The
    // names are all numbers, so "one more" can only be refused for the count, not as a repeat.
    for (std::size_t i = 0; i < zip::kMostClassicEntries; ++i) ASSERT_TRUE(writer.add(std::to_string(i), {}));
    EXPECT_FALSE(writer.add("one more", {}));
    const ZipReadResult read = readZip(writer.finish(), kMostBytes);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.entries.size(), zip::kMostClassicEntries);
}

// The count of entries and each entry's declared size are held to their
// bounds from the central directory: a deflated bomb is refused, never inflated.
TEST(ZipTest, TheLimitsAreCheckedBeforeAnythingIsInflated) {
    const Bytes bomb(64 << 20, 0);
    // 128 MiB, above the 64 MiB the large entry holds, so the bound on the total never decides the
    // outcome and each refusal comes from the count or from the entry's own limit.
    constexpr std::uint64_t kRoom = std::uint64_t{128} << 20;
    ZipWriter writer(kStamp);
    ASSERT_TRUE(writer.add("small.txt", text("ok")));
    ASSERT_TRUE(writer.add("big.txt", bomb));
    const Bytes archive = writer.finish();
    ASSERT_LT(archive.size(), 1u << 20) << "the bomb is deflated";
    const auto mostFor = [](std::string_view name) -> std::uint64_t { return name == "big.txt" ? 1024 : 16; };

    // The large entry breaks its own limit here as well, yet the count is what gets reported,
    // which fixes the order of the two checks.
    EXPECT_EQ(readZip(archive, ZipLimits{kRoom, 1, mostFor}).error,
              "the archive holds 2 entries, more than the 1 allowed");
    EXPECT_EQ(readZip(archive, ZipLimits{kRoom, 2, mostFor}).error,
              "entry 'big.txt' declares 67108864 bytes uncompressed, more than the 1024 allowed for it");
    // With no limit per entry the same archive is read whole, which shows that the refusals above
    // came from the limits and not from the archive.
    const ZipReadResult whole = readZip(archive, ZipLimits{kRoom, 2, {}});
    ASSERT_EQ(whole.error, "");
    EXPECT_EQ(whole.entries.at(1).bytes.size(), bomb.size());
}

TEST(ZipTest, AnArchiveCommentIsReadPast) {
    Bytes archive = archiveOf({{"a.txt", text("alpha")}});
    // The comment contains the end record's own signature, so a reader searching back from the end
    // meets this false one first and has to go on to the real record.
    const std::string comment = "made by hand; PK\x05\x06 inside";
    // The length is set before the comment is appended, because the offset is counted from the
    // archive's end and would point into the comment afterwards.
    set16(archive, archive.size() - zip::kEndRecordSize + zip::kEndCommentLength,
          static_cast<std::uint16_t>(comment.size()));
    archive.insert(archive.end(), comment.begin(), comment.end());
    const ZipReadResult read = readZip(archive, kMostBytes);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.entries.at(0).bytes, text("alpha"));
}

TEST(ZipTest, ACraftedArchiveIsRefusedWithItsReason) {
    const Bytes payload = text("the payload of the entry, long enough to be deflated: payload payload payload");
    // 10 MiB, which deflates to little. It exceeds kMostBytes when declared truthfully; when a
    // case declares it as 1000 bytes it passes that bound, and only inflating it shows the
    // mismatch.
    const Bytes zeros(10 << 20, 0);
    struct Case {
        std::string_view what;
        std::vector<std::pair<std::string, Bytes>> entries;
        std::function<void(Bytes&)> craft;
        std::string error;
    };
    // Each case breaks one thing and leaves the rest consistent, so that the intended check is the
    // one that answers. The encrypted case keeps the UTF-8 flag for this reason, and the overlap
    // case sets both sizes to 120 because its entries are stored: the first one's 100 bytes then
    // seem to run 20 bytes into the second's header.
    const Case cases[] = {
        {"parent folder",
         {{"aa/x", payload}},
         [](Bytes& a) { rename(a, "aa/x", "../x"); },
         "entry '../x' is refused: it has a '.' or '..' component"},
        {"absolute",
         {{"xabs", payload}},
         [](Bytes& a) { rename(a, "xabs", "/abs"); },
         "entry '/abs' is refused: it is an absolute path"},
        {"drive",
         {{"Cyx", payload}},
         [](Bytes& a) { rename(a, "Cyx", "C:x"); },
         "entry 'C:x' is refused: it holds a colon"},
        {"backslash",
         {{"ayb", payload}},
         [](Bytes& a) { rename(a, "ayb", "a\\b"); },
         "entry 'a\\b' is refused: it holds a backslash"},
        {"device",
         {{"COX", payload}},
         [](Bytes& a) { rename(a, "COX", "CON"); },
         "entry 'CON' is refused: a component is a Windows device name"},
        {"control character",
         {{"a_b", payload}},
         [](Bytes& a) { rename(a, "a_b", "a\nb"); },
         "entry 'a\\x0Ab' is refused: it holds a control character"},
        // Bytes beyond ASCII in a name without the UTF-8 flag: zip's old code page, CP437.
        {"a name in CP437",
         {{"K\xC3\xA4se", payload}},
         [](Bytes& a) { setBoth16(a, zip::common::kFlags, 0); },
         "entry 'K\xC3\xA4se' is refused: its name is not marked as UTF-8 (it is in zip's old code page, CP437), "
         "and only UTF-8 names are read"},
        {"duplicate",
         {{"a1", payload}, {"a2", payload}},
         [](Bytes& a) { rename(a, "a2", "a1"); },
         "entry 'a1' is in the archive twice"},
        {"duplicate as Windows compares names",
         {{"a1", payload}, {"a2", payload}},
         [](Bytes& a) { rename(a, "a2", "A1"); },
         "entry 'A1' is in the archive twice"},
        {"bad CRC",
         {{"a", payload}},
         [](Bytes& a) { setBoth32(a, zip::common::kCrc32, 0x12345678); },
         "entry 'a' fails its CRC-32 check"},
        {"truncated",
         {{"a", payload}},
         [](Bytes& a) { a.resize(a.size() - 5); },
         "not a zip archive: it has no end of central directory record"},
        {"entries cut off",
         {{"a", payload}},
         [](Bytes& a) {
             // Removing ten bytes moves the central directory down by ten, so its offset in the
             // end record is lowered to match and the directory is still found. The entry's own
             // offset stays 0, where its header no longer begins.
             a.erase(a.begin(), a.begin() + 10);
             set32(a, a.size() - zip::kEndRecordSize + zip::kEndDirectoryOffset,
                   static_cast<std::uint32_t>(centralAt(a) - 10));
         },
         "entry 'a' has no local header where the central directory places it"},
        {"data past the entries",
         {{"a", payload}},
         [](Bytes& a) { setBoth32(a, zip::common::kCompressedSize, 5000); },
         "entry 'a''s data runs past the archive's entries"},
        {"local method differs",
         {{"a", payload}},
         [](Bytes& a) { set16(a, zip::kLocalCommonOffset + zip::common::kMethod, zip::kMethodStored); },
         "entry 'a''s local header does not match its central record"},
        {"local name differs",
         {{"ab", payload}},
         [](Bytes& a) { a[zip::kLocalHeaderSize] = 'x'; },
         "entry 'ab''s local header does not match its central record"},
        {"method 12",
         {{"a", payload}},
         [](Bytes& a) { setBoth16(a, zip::common::kMethod, 12); },
         "entry 'a' uses compression method 12; only stored and deflated entries are read"},
        {"encrypted",
         {{"a", payload}},
         [](Bytes& a) { setBoth16(a, zip::common::kFlags, zip::kFlagUtf8Name | zip::kFlagEncrypted); },
         "entry 'a' is encrypted"},
        {"beyond the bytes allowed",
         {{"small", payload}, {"zeros", zeros}},
         [](Bytes&) {},
         "the entries hold more than the 1048576 bytes allowed uncompressed (entry 'zeros' goes past it)"},
        {"inflates past its declared size",
         {{"zeros", zeros}},
         [](Bytes& a) { setBoth32(a, zip::common::kSize, 1000); },
         "entry 'zeros' inflates to more bytes than its declared size"},
        {"inflates short of its declared size",
         {{"a", payload}},
         [&payload](Bytes& a) { setBoth32(a, zip::common::kSize, static_cast<std::uint32_t>(payload.size() + 1)); },
         "entry 'a' inflates to fewer bytes than its declared size"},
        {"damaged deflate stream",
         {{"a", payload}},
         // The first block's type: 3, which no stream has.
         [](Bytes& a) { a[zip::kLocalHeaderSize + 1] = 0x07; },
         "entry 'a' has damaged compressed data"},
        {"overlapping entries",
         {{"a", incompressible(100)}, {"b", incompressible(100)}},
         [](Bytes& a) { setBoth32(a, zip::common::kCompressedSize, 120), setBoth32(a, zip::common::kSize, 120); },
         "entries 'a' and 'b' overlap"},
        {"zip64",
         {{"a", payload}},
         [](Bytes& a) {
             // Only the two counts are changed and no zip64 record is added, so the marker values
             // alone must bring the refusal.
             set16(a, a.size() - zip::kEndRecordSize + zip::kEndEntriesOnDisk, zip::kZip64Marker16);
             set16(a, a.size() - zip::kEndRecordSize + zip::kEndEntries, zip::kZip64Marker16);
         },
         "the archive is in the zip64 format, which is not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a freshly written archive, since the crafting changes it in place.
        Bytes archive = archiveOf(c.entries);
        c.craft(archive);
        const ZipReadResult read = readZip(archive, kMostBytes);
        EXPECT_EQ(read.error, c.error);
        // A refusal returns no entries at all, not even those before the faulty one, such as
        // "small" ahead of "zeros".
        EXPECT_TRUE(read.entries.empty());
    }
}

}  // namespace
}  // namespace camsub::archive
