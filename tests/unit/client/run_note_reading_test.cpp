// A hung run's note as the parent reads it from the subprogram's image in
// memory: found through the image's export table, and believed only when the
// image, the note's place, its magic, its version and its export index hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "client/run_note_reading.h"
#include "orvizil/camsub_run_note.h"
#include "pe/pe_builder.h"

namespace camsub::client {
namespace {

using pe::test::buildPe;
using pe::test::ImageRequest;
using pe::test::PeBytes;

// The process's memory: the image as the loader laid it out, and a range
// whose pages cannot be read.
class FakeMemory final : public pe::ByteSource {
public:
    // Offset 0 is the image's base, so an address relative to the image is an index here.
    std::vector<std::uint8_t> bytes;
    // First byte of the range that cannot be read. With both ends at UINT64_MAX no read overlaps
    // it, so by default everything is readable.
    std::uint64_t unreadableFrom = UINT64_MAX;
    // One past the last unreadable byte.
    std::uint64_t unreadableTo = UINT64_MAX;

    std::uint64_t size() const override { return bytes.size(); }
    // Fails as a whole when a single byte falls in the unreadable range; a read that ends exactly
    // at unreadableFrom still succeeds. The caller has to stay within size(), since the copy does
    // not check it.
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset < unreadableTo && offset + out.size() > unreadableFrom) return false;
        std::memcpy(out.data(), bytes.data() + offset, out.size());
        return true;
    }
    // Copies byte by byte because the place need not be aligned for a 32-bit value.
    void put32(std::uint64_t at, std::uint32_t value) { std::memcpy(bytes.data() + at, &value, sizeof value); }
};

// A subprogram's image with the note exported, laid out as in memory (the
// headers at 0, the section at its address) with the note in the section's
// padding; `noteAt` is the note's address.
struct LoadedImage {
    // Kept after the build because the cases look up the places of the headers and the export
    // directory in it.
    PeBytes pe;
    FakeMemory memory;
    std::uint32_t noteAt = 0;
    std::uint32_t functionTable = 0;  // the address of the export's entry

    // Builds the image as a file, spreads it out as the loader would, then points its one export
    // at a valid note. Each case starts from this state and breaks one thing.
    explicit LoadedImage(bool pe32Plus) {
        ImageRequest request;
        request.pe32Plus = pe32Plus;
        request.machine = pe32Plus ? 0x8664 : 0x014C;
        request.characteristics = 0x0022;
        request.exports = {CAMSUB_RUN_NOTE_EXPORT};
        // Makes room at the section's end, so that the note, 32 bytes before the end, does not
        // cover the export data.
        request.extraSectionBytes = 64;
        pe = buildPe(request);
        // Zeroes everything first, so the gap between the headers and the section reads as zeros.
        memory.bytes.assign(pe.sectionAddress + pe.sectionSize, 0);
        // The headers have the same offset in the file and in memory; the section moves from
        // sectionData to sectionAddress.
        std::copy_n(pe.bytes.begin(), pe.sectionData, memory.bytes.begin());
        std::copy_n(pe.bytes.begin() + static_cast<std::ptrdiff_t>(pe.sectionData), pe.sectionSize,
                    memory.bytes.begin() + pe.sectionAddress);
        // The function table follows the export directory, which is 40 bytes long. With a single
        // export its first entry is the one wanted.
        functionTable = pe.addressOf(pe.exportDirectory) + 40;
        noteAt = static_cast<std::uint32_t>(memory.bytes.size() - 32);
        // Replaces the address the builder gave the export, so that looking up the name leads to
        // the note.
        memory.put32(functionTable, noteAt);
        write(CamsubRunNote{CAMSUB_RUN_NOTE_MAGIC, CAMSUB_RUN_NOTE_VERSION, 5, 3, 4});
    }
    // Goes to noteAt whatever the function table says, so a case can change the note and its
    // address separately.
    void write(const CamsubRunNote& note) { std::memcpy(memory.bytes.data() + noteAt, &note, sizeof note); }
};

TEST(RunNoteReading, BelievesOnlyAWholeNoteOfAKnownLayoutInAnImageThatExportsIt) {
    const auto note = [](std::uint32_t magic, std::uint32_t version, std::int32_t cameraExport) {
        // Captures by value: the arguments are gone by the time the case is run.
        return [=](LoadedImage& image) { image.write(CamsubRunNote{magic, version, 5, 3, cameraExport}); };
    };
    // Index 0 and CAMSUB_EXPORT_COUNT are the two edges of the export list.
    // CAMSUB_RUN_NOTE_NO_EXPORT is a good note with a null name, while another negative index such
    // as -2 is refused.
    const struct {
        const char* name;
        // A std::function, because the changes made by the note lambda carry captured values.
        std::function<void(LoadedImage&)> change;
        RunNoteOutcome outcome;
        const char* cameraExport;
        bool pe32Plus = true;
    } cases[] = {
        // clang-format off
        {"in an export", [](LoadedImage&) {}, RunNoteOutcome::Read, "ORVI_GetDeviceList"},
        {"in an export, 32-bit image", [](LoadedImage&) {}, RunNoteOutcome::Read, "ORVI_GetDeviceList", false},
        {"the first export", note(CAMSUB_RUN_NOTE_MAGIC, CAMSUB_RUN_NOTE_VERSION, 0), RunNoteOutcome::Read,
         "ORVI_IsUSB30"},
        {"between calls", note(CAMSUB_RUN_NOTE_MAGIC, CAMSUB_RUN_NOTE_VERSION, CAMSUB_RUN_NOTE_NO_EXPORT),
         RunNoteOutcome::Read, nullptr},
        {"an export index past the list", note(CAMSUB_RUN_NOTE_MAGIC, CAMSUB_RUN_NOTE_VERSION, CAMSUB_EXPORT_COUNT),
         RunNoteOutcome::UnknownExport, nullptr},
        {"a negative export index", note(CAMSUB_RUN_NOTE_MAGIC, CAMSUB_RUN_NOTE_VERSION, -2),
         RunNoteOutcome::UnknownExport, nullptr},
        {"another magic", note(CAMSUB_RUN_NOTE_MAGIC ^ 1, CAMSUB_RUN_NOTE_VERSION, 4), RunNoteOutcome::UnknownRecord,
         nullptr},
        {"another version", note(CAMSUB_RUN_NOTE_MAGIC, CAMSUB_RUN_NOTE_VERSION + 1, 4),
         RunNoteOutcome::UnknownRecord, nullptr},
        {"the note runs past the image's end",
         [](LoadedImage& image) {
             // The note starts inside the image but has only 8 bytes left, so checking its start
             // is not enough. In the next case 0xFFFFFFF0 wraps to 0 once 16 is added in 32 bits,
             // so such a sum cannot be compared with the size.
             image.memory.put32(image.functionTable, static_cast<std::uint32_t>(image.memory.bytes.size() - 8));
         },
         RunNoteOutcome::OutsideImage, nullptr},
        {"the note's address far outside the image",
         [](LoadedImage& image) { image.memory.put32(image.functionTable, 0xFFFFFFF0u); }, RunNoteOutcome::OutsideImage,
         nullptr},
        {"no export of that name",
         [](LoadedImage& image) {
             const std::string_view name = CAMSUB_RUN_NOTE_EXPORT;
             // Finds the name's text in the image and spoils its first letter; the table still has
             // an entry, but under another name.
             auto at = std::search(image.memory.bytes.begin(), image.memory.bytes.end(), name.begin(), name.end());
             ASSERT_NE(at, image.memory.bytes.end());
             *at = 'X';
         },
         RunNoteOutcome::NotExported, nullptr},
        {"no image at all", [](LoadedImage& image) { image.memory.bytes[0] = 'X'; }, RunNoteOutcome::NotAnImage,
         nullptr},
        {"an export directory outside the image",
         [](LoadedImage& image) { image.memory.put32(image.pe.directory(0), 0x7FFFFFF0u); },
         RunNoteOutcome::NotAnImage, nullptr},
        {"an export count no image has",
         [](LoadedImage& image) { image.memory.put32(image.pe.addressOf(image.pe.exportDirectory) + 24, 0x7FFFFFFFu); },
         RunNoteOutcome::NotAnImage, nullptr},
        {"the note's page unreadable",
         [](LoadedImage& image) {
             // Four bytes suffice, since a read that touches any of them fails. The export table
             // stays readable, so the search gets as far as the note.
             image.memory.unreadableFrom = image.noteAt;
             image.memory.unreadableTo = image.noteAt + 4;
         },
         RunNoteOutcome::Unreadable, nullptr},
        {"the headers unreadable",
         [](LoadedImage& image) {
             // Memory that cannot be read is told apart from memory that holds no image.
             image.memory.unreadableFrom = 0;
             image.memory.unreadableTo = 0x1000;
         },
         RunNoteOutcome::Unreadable, nullptr},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new image for each case, so no change carries over to the next.
        LoadedImage image(c.pe32Plus);
        c.change(image);

        const RunNoteReading reading = readRunNote(image.memory);

        EXPECT_EQ(reading.outcome, c.outcome);
        if (c.outcome == RunNoteOutcome::Read) {
            EXPECT_EQ(reading.command, 5);
            EXPECT_EQ(reading.device, 3);
        }
        // For every outcome but Read the expected name is null.
        EXPECT_STREQ(reading.cameraExport, c.cameraExport);
    }
}

}  // namespace
}  // namespace camsub::client
