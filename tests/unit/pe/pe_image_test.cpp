// The PE reader over hand-built images: what it reads from good ones, and a
// clear defect, never a read outside the file, for damaged ones.

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "orvizil/camsub_camera_library.h"
#include "pe/pe_builder.h"
#include "pe/pe_image.h"

namespace camsub::pe::test {
namespace {

// Expected names are compared in this macro's order: foundExports walks this array, so a test's
// expected vector must follow it too.
const std::array<std::string_view, CAMSUB_EXPORT_COUNT> kWanted = CAMSUB_EXPORT_NAMES;
// The same names as owning strings, ready to be assigned to a request's export list and compared
// with what foundExports returns.
const std::vector<std::string> kFiveExports(kWanted.begin(), kWanted.end());

// Hands out the bytes and counts what was read; reads past the end fail the test.
class CountingSource final : public ByteSource {
public:
    // Keeps a reference to the vector, not a copy, so the bytes must outlive the source. With
    // failReads set, each read is refused although size() still reports the full length, which
    // imitates a file that opens but can't be read.
    explicit CountingSource(const std::vector<std::uint8_t>& bytes, bool failReads = false)
        : bytes_(bytes), failReads_(failReads) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // A failed EXPECT_LE records the failure and carries on, so the next line has to test the
        // range again to keep copy_n inside the vector.
        EXPECT_LE(offset + out.size(), bytes_.size()) << "read outside the file";
        if (failReads_ || offset + out.size() > bytes_.size()) return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        // Only reads that succeed are counted. A byte read twice counts twice, and
        // ReadsOnlyWhatItNeeds relies on that exact total.
        bytesRead += out.size();
        return true;
    }
    std::uint64_t bytesRead = 0;

private:
    const std::vector<std::uint8_t>& bytes_;
    bool failReads_;
};

// The source lives only for this call. Tests that need its byte count or its failing mode build
// their own CountingSource instead.
PeReadResult readAll(const std::vector<std::uint8_t>& bytes) {
    CountingSource source(bytes);
    return readPeImage(source);
}

std::vector<std::string> dllNames(const std::vector<ImportedDll>& dlls) {
    std::vector<std::string> names;
    for (const ImportedDll& dll : dlls) names.push_back(dll.name);
    return names;
}

// Same shape as the overload for parsed DLLs, so that a request and the image read back from it
// can be compared as plain lists of names, leaving their functions aside.
std::vector<std::string> dllNames(const std::vector<DllRequest>& dlls) {
    std::vector<std::string> names;
    for (const DllRequest& dll : dlls) names.push_back(dll.name);
    return names;
}

// Those of the camera library's five exports that the table exports by name, in their order.
std::vector<std::string> foundExports(const PeImage& image) {
    std::vector<std::string> found;
    // Looping over the wanted names rather than the table gives a fixed order, drops other
    // exports, and lists a name at most once.
    for (std::string_view name : kWanted) {
        if (image.exports.byName(name) != nullptr) found.emplace_back(name);
    }
    return found;
}

TEST(PeImageTest, ReadsAGoodDllOfEitherArchitecture) {
    struct Case {
        const char* name;
        std::uint16_t machine;
        bool pe32Plus;
    };
    for (const Case& c : {Case{"x64", 0x8664, true}, Case{"x86", 0x014C, false}}) {
        SCOPED_TRACE(c.name);
        ImageRequest request;
        request.machine = c.machine;
        request.pe32Plus = c.pe32Plus;
        request.imports = {"KERNEL32.dll", "msvcrt.dll", "libgcc_s_dw2-1.dll"};
        // "Other" isn't one of the wanted names and must disappear from the result. The two that
        // are wanted stand in reverse order, so the expectation below fails if the table's order
        // leaks through.
        request.exports = {"Other", "ORVI_GetDeviceList", "ORVI_IsUSB30"};
        const PeReadResult result = readAll(buildPe(request).bytes);

        EXPECT_EQ(result.defect, PeDefect::None);
        EXPECT_TRUE(result.complete());
        EXPECT_EQ(result.image.machine, c.machine);
        EXPECT_EQ(result.image.pe32Plus, c.pe32Plus);
        EXPECT_EQ(result.image.characteristics & kCharacteristicDll, kCharacteristicDll);
        EXPECT_EQ(result.image.subsystem, 3);
        EXPECT_EQ(dllNames(result.image.imports), dllNames(request.imports));
        // In the order asked for, not the image's.
        EXPECT_EQ(foundExports(result.image), (std::vector<std::string>{"ORVI_IsUSB30", "ORVI_GetDeviceList"}));
    }
}

TEST(PeImageTest, ExportNamesMatchOnlyWhole) {
    ImageRequest request;
    // Near misses that must not match: one letter too many, a shortened name, and a name in lower
    // case. The 5000-letter name shows that length alone is no defect for an export, whereas an
    // import name of 300 letters is one. Only the last name counts.
    request.exports = {"ORVI_IsUSB30X", "ORVI_GetPTyp", "orvi_iscameraready", std::string(5000, 'A'),
                       "ORVI_GetDeviceNum"};
    const PeReadResult result = readAll(buildPe(request).bytes);
    EXPECT_EQ(result.defect, PeDefect::None);
    EXPECT_EQ(foundExports(result.image), (std::vector<std::string>{"ORVI_GetDeviceNum"}));
}

TEST(PeImageTest, ImportsAreListedOnceWhateverTheirCase) {
    ImageRequest request;
    // Three spellings of one DLL with another between them. The first spelling and its position
    // are kept, so the result is KERNEL32.dll, then msvcrt.dll.
    request.imports = {"KERNEL32.dll", "kernel32.DLL", "msvcrt.dll", "Kernel32.dll"};
    const PeReadResult result = readAll(buildPe(request).bytes);
    EXPECT_EQ(result.defect, PeDefect::None);
    EXPECT_EQ(dllNames(result.image.imports), (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

TEST(PeImageTest, AnImageWithoutDirectoriesIsComplete) {
    ImageRequest request;
    request.imports.clear();
    PeBytes pe = buildPe(request);
    // Offset 108 holds the directory count in the PE32+ form, which is what a default request
    // builds; in PE32 the field lies at 92. A count of zero must make the reader pass over the
    // directory entries that are still present behind it.
    pe.put32(pe.optionalHeader + 108, 0);  // no data directories at all
    const PeReadResult result = readAll(pe.bytes);
    EXPECT_EQ(result.defect, PeDefect::None);
    EXPECT_TRUE(result.image.imports.empty());
    EXPECT_TRUE(result.image.exports.functions.empty());
}

// The certificate table lies after the image, in 16 bytes the test appends.
TEST(PeImageTest, ASignatureIsPresentWhenTheSecurityDirectoryNamesBytesInTheFile) {
    const struct {
        const char* name;
        bool atImageEnd;       // else the entry's address is 0
        std::uint32_t beyond;  // added to the address
        std::uint32_t size;
        std::uint32_t directoryCount;
        bool present;
    } cases[] = {
        {"the whole appended table", true, 0, 16, 16, true},
        {"the file's last bytes", true, 8, 8, 16, true},
        {"no entry", false, 0, 0, 16, false},
        {"a size without an address", false, 0, 16, 16, false},
        {"an empty entry", true, 0, 0, 16, false},
        {"reaching past the file's end", true, 8, 16, 16, false},
        {"beyond the directories the header counts", true, 0, 16, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PeBytes pe = buildPe({});
        const std::size_t imageEnd = pe.bytes.size();
        pe.bytes.resize(imageEnd + 16);
        // The security directory holds a file offset where other directories hold a memory
        // address, so the end of the file can be used directly. With an image of N bytes, the file
        // has N + 16: address N + 8 with size 8 ends exactly at N + 16 and is present, while size
        // 16 would end at N + 24 and is not.
        pe.put32(pe.directory(4), c.atImageEnd ? static_cast<std::uint32_t>(imageEnd) + c.beyond : 0);
        pe.put32(pe.directory(4) + 4, c.size);
        // A count of 4 covers the directories 0 to 3, so entry 4 is ignored although its address
        // and size are good.
        pe.put32(pe.optionalHeader + 108, c.directoryCount);
        const PeReadResult result = readAll(pe.bytes);
        EXPECT_EQ(result.defect, PeDefect::None);
        EXPECT_EQ(result.image.signaturePresent, c.present);
    }
}

TEST(PeImageTest, EveryCutOfAGoodImageGivesADefectNeverAWrongImage) {
    ImageRequest request;
    request.exports = kFiveExports;
    const PeBytes pe = buildPe(request);
    // Tries each length short of the whole file. The branches below follow the order in which the
    // reader needs its parts, so each cut must report the first part that no longer fits.
    for (std::size_t length = 0; length < pe.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> cut(pe.bytes.begin(), pe.bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const PeReadResult result = readAll(cut);
        if (length < 64) {
            // The DOS header takes 64 bytes, and the offset of the PE header is in its last four,
            // so nothing further can be located in a shorter file.
            EXPECT_EQ(result.defect, PeDefect::NoDosHeader);
        } else if (length < pe.ntHeaders + 26) {
            // The 26 bytes are the 4-byte signature, the 20-byte file header and the 2-byte magic
            // that tells PE32 from PE32+.
            EXPECT_EQ(result.defect, PeDefect::NtHeadersOutsideFile);
        } else if (length < pe.sectionTable) {
            EXPECT_EQ(result.defect, PeDefect::OptionalHeaderTruncated);
        } else if (length < pe.sectionTableEnd) {
            EXPECT_EQ(result.defect, PeDefect::SectionTableOutsideFile);
        } else if (length < pe.sectionData + pe.sectionSize) {
            // The headers are whole, the section's bytes are not: the loader refuses such a file.
            EXPECT_EQ(result.defect, PeDefect::SectionDataOutsideFile);
            EXPECT_TRUE(result.headersRead());
            EXPECT_EQ(result.image.machine, 0x8664);
        } else {
            EXPECT_TRUE(result.complete());
            EXPECT_EQ(dllNames(result.image.imports), dllNames(request.imports));
            EXPECT_EQ(foundExports(result.image), kFiveExports);
        }
    }
}

TEST(PeImageTest, DamagedHeadersAreNamed) {
    struct Case {
        const char* name;
        std::function<void(PeBytes&)> damage;
        PeDefect defect;
    };
    // Offsets from the PE header: 6 is the section count, 20 the optional header's size. A size of
    // 96 would be enough for PE32's fixed fields, but these images are PE32+, which needs 112.
    // 65535 sections of 40 bytes would take 2,621,400 bytes. A PE header placed 10 bytes before
    // the end has room for its signature but not for the 26 bytes needed.
    const std::vector<Case> cases{
        {"not MZ", [](PeBytes& pe) { pe.bytes[1] = 'X'; }, PeDefect::NoMzSignature},
        {"text file", [](PeBytes& pe) { pe.bytes.assign(100, 'a'); }, PeDefect::NoMzSignature},
        {"empty file", [](PeBytes& pe) { pe.bytes.clear(); }, PeDefect::NoDosHeader},
        {"PE header far outside", [](PeBytes& pe) { pe.put32(0x3C, 0xFFFFFFF0); }, PeDefect::NtHeadersOutsideFile},
        {"PE header just past the end",
         [](PeBytes& pe) { pe.put32(0x3C, static_cast<std::uint32_t>(pe.bytes.size() - 10)); },
         PeDefect::NtHeadersOutsideFile},
        {"no PE signature", [](PeBytes& pe) { pe.bytes[pe.ntHeaders + 1] = 'X'; }, PeDefect::NoPeSignature},
        {"ROM image magic", [](PeBytes& pe) { pe.put16(pe.optionalHeader, 0x107); },
         PeDefect::UnknownOptionalHeaderMagic},
        {"optional header too small for its form", [](PeBytes& pe) { pe.put16(pe.ntHeaders + 20, 96); },
         PeDefect::OptionalHeaderTruncated},
        {"optional header past the end", [](PeBytes& pe) { pe.put16(pe.ntHeaders + 20, 0xFFFF); },
         PeDefect::OptionalHeaderTruncated},
        {"65535 sections", [](PeBytes& pe) { pe.put16(pe.ntHeaders + 6, 0xFFFF); }, PeDefect::SectionTableOutsideFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case damages its own new image, so no damage carries over to the next one.
        PeBytes pe = buildPe({});
        c.damage(pe);
        const PeReadResult result = readAll(pe.bytes);
        EXPECT_EQ(result.defect, c.defect);
        // Header damage leaves headersRead() false; damage in the directories, tested next, must
        // leave it true.
        EXPECT_FALSE(result.headersRead());
    }
}

TEST(PeImageTest, DamagedDirectoriesAreNamedAndTheHeadersKept) {
    struct Case {
        const char* name;
        std::function<void(PeBytes&)> damage;
        PeDefect defect;
    };
    // Directory 0 is the export directory and 1 the import directory; in an import descriptor,
    // offset 12 is the name's address. The address 0xFFFFFFFC is there for the arithmetic: adding
    // a 20-byte descriptor in 32 bits would wrap round to 0x10, so a range check done that way
    // would accept it.
    const std::vector<Case> cases{
        {"import directory outside every section", [](PeBytes& pe) { pe.put32(pe.directory(1), 0x7FFF0000); },
         PeDefect::ImportDirectoryOutsideFile},
        {"import directory at the top of the address space", [](PeBytes& pe) { pe.put32(pe.directory(1), 0xFFFFFFFC); },
         PeDefect::ImportDirectoryOutsideFile},
        {"import name outside", [](PeBytes& pe) { pe.put32(pe.importDescriptors + 12, 0x00900000); },
         PeDefect::ImportNameOutsideFile},
        {"import name without terminator",
         [](PeBytes& pe) {
             // The last name runs to the end of the section.
             std::fill(pe.bytes.begin() + static_cast<std::ptrdiff_t>(pe.importNames.back()), pe.bytes.end(), 'A');
         },
         PeDefect::ImportNameUnterminated},
        {"import name longer than any file name",
         [](PeBytes& pe) {
             // Here the name's length is at fault: 300 letters exceed what the reader accepts for
             // a DLL name, and it reports the name as unterminated.
             std::fill_n(pe.bytes.begin() + static_cast<std::ptrdiff_t>(pe.importNames.back()), 300, 'A');
         },
         PeDefect::ImportNameUnterminated},
        {"descriptors without end",
         [](PeBytes& pe) {
             // Every descriptor up to the end of the section names the first DLL.
             for (std::size_t at = pe.importDescriptors; at + 20 <= pe.bytes.size(); at += 20) {
                 // Both function table addresses (offsets 0 and 16) are cleared, so the
                 // descriptors bring no functions that could raise another defect first. With a
                 // name in each and no zero descriptor to stop at, the walk runs off the section.
                 pe.put32(at, 0);
                 pe.put32(at + 12, pe.addressOf(pe.importNames.front()));
                 pe.put32(at + 16, 0);
             }
         },
         PeDefect::ImportDirectoryOutsideFile},
        {"export directory outside", [](PeBytes& pe) { pe.put32(pe.directory(0), 0x00800000); },
         PeDefect::ExportDirectoryOutsideFile},
        {"huge export name count", [](PeBytes& pe) { pe.put32(pe.exportDirectory + 24, 0xFFFFFFFF); },
         PeDefect::ExportNameTableOutsideFile},
        {"export name table outside", [](PeBytes& pe) { pe.put32(pe.exportDirectory + 32, 0x00F00000); },
         PeDefect::ExportNameTableOutsideFile},
        {"export name outside", [](PeBytes& pe) { pe.put32(pe.exportNameTable, 0xFFFFFF00); },
         PeDefect::ExportNameOutsideFile},
        {"export name running to the end of the section",
         [](PeBytes& pe) {
             // The name "ORV" takes the last three bytes of the file, leaving no room for its
             // terminating zero. The name table's first entry is then pointed at it.
             const std::size_t last = pe.bytes.size() - 3;
             pe.bytes[last] = 'O';
             pe.bytes[last + 1] = 'R';
             pe.bytes[last + 2] = 'V';
             pe.put32(pe.exportNameTable, pe.addressOf(last));
         },
         PeDefect::ExportNameUnterminated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRequest request;
        request.exports = {"ORVI_IsUSB30"};
        // Adds padding at the section's end, where the unterminated export name can be planted
        // without overwriting the tables the builder wrote.
        request.extraSectionBytes = 64;
        PeBytes pe = buildPe(request);
        c.damage(pe);
        const PeReadResult result = readAll(pe.bytes);
        EXPECT_EQ(result.defect, c.defect);
        EXPECT_TRUE(result.headersRead());
        EXPECT_EQ(result.image.machine, 0x8664);
    }
}

TEST(PeImageTest, EndlessOrHugeImportDirectoriesAreCut) {
    {
        SCOPED_TRACE("the same DLL named over and over");
        ImageRequest request;
        // Room for 5000 descriptors of 20 bytes each, 100,000 bytes in all.
        request.extraSectionBytes = 5000 * 20;
        PeBytes pe = buildPe(request);
        // The directory moved into the padding, which is filled with descriptors to its end.
        const std::size_t start = pe.bytes.size() - 5000 * 20;
        pe.put32(pe.directory(1), pe.addressOf(start));
        for (std::size_t at = start; at + 20 <= pe.bytes.size(); at += 20)
            pe.put32(at + 12, pe.addressOf(pe.importNames.front()));
        const PeReadResult result = readAll(pe.bytes);
        // Repeated names merge into one DLL, so the list of results never grows. The defect shows
        // that the descriptors walked are limited too, not only the distinct DLLs kept, and the
        // DLL found before the cut stays in the result.
        EXPECT_EQ(result.defect, PeDefect::TooManyImports);
        EXPECT_EQ(dllNames(result.image.imports), std::vector<std::string>{"KERNEL32.dll"});
    }
    {
        SCOPED_TRACE("more distinct DLLs than the cap");
        ImageRequest request;
        request.imports.clear();
        for (int i = 0; i < 1100; ++i) request.imports.push_back("dll" + std::to_string(i) + ".dll");
        const PeReadResult result = readAll(buildPe(request).bytes);
        EXPECT_EQ(result.defect, PeDefect::TooManyImports);
        // 1100 names are enough to pass the cap. The list is filled exactly to the cap and then
        // cut, not emptied.
        EXPECT_EQ(result.image.imports.size(), kMaxImportedDlls);
    }
}

// Writes `count` copies of `entry` (of `size` bytes), then a zero, into the
// section's padding `at` bytes before the section's end; returns the table's address.
std::uint32_t longTable(PeBytes& pe, std::size_t at, std::size_t count, std::uint64_t entry, std::size_t size) {
    // `at` counts backwards from the section's end, so it must be at least the table's full
    // length, its closing zero included, and no more than the padding the request reserved.
    const std::size_t table = pe.sectionData + pe.sectionSize - at;
    for (std::size_t i = 0; i < count; ++i) {
        // Writes the lowest byte first, as PE files store numbers: an entry of 0x100 with size 4
        // becomes 00 01 00 00. Only the entries are written; the zero behind them is padding left
        // as it was.
        for (std::size_t b = 0; b < size; ++b)
            pe.bytes[table + i * size + b] = static_cast<std::uint8_t>(entry >> 8 * b);
    }
    return pe.addressOf(table);
}

std::uint32_t get32(const PeBytes& pe, std::size_t at) {
    // The top byte is widened to an unsigned type before its shift, because a byte of 0x80 or more
    // would otherwise be moved into the sign bit of an int.
    return pe.bytes[at] | pe.bytes[at + 1] << 8 | pe.bytes[at + 2] << 16 | std::uint32_t{pe.bytes[at + 3]} << 24;
}

// A crafted image can make every DLL name the same long table, or every entry
// the same long name: what one image holds is one budget, however it is spent.
TEST(PeImageTest, AnImageThatHoldsMoreEntriesThanTheBudgetIsCut) {
    // Five DLLs sharing one table of this length make 327,680 entries out of about half a
    // megabyte. One name of 4000 letters repeated this often would come to 262,144,000 characters
    // if each entry kept a copy.
    constexpr std::size_t kMany = 65536;
    const std::string longName(4000, 'N');
    const struct {
        const char* name;
        std::function<PeBytes()> craft;
    } cases[] = {
        {"five DLLs, each of them importing 65536 functions by ordinal",
         [] {
             ImageRequest request;
             request.imports = {"a.dll", "b.dll", "c.dll", "d.dll", "e.dll"};
             request.extraSectionBytes = (kMany + 1) * 8;
             PeBytes pe = buildPe(request);
             // The top bit of an 8-byte entry marks an import by ordinal, and the low bits give
             // the number, here 1. No names are involved, so only the count of entries can use up
             // the budget.
             const std::uint32_t table = longTable(pe, (kMany + 1) * 8, kMany, std::uint64_t{1} << 63 | 1, 8);
             // Descriptors are 20 bytes apart and start with the address of their name table, so
             // all five now share the one table.
             for (std::size_t dll = 0; dll < 5; ++dll) pe.put32(pe.importDescriptors + 20 * dll, table);
             return pe;
         }},
        {"one DLL importing one long name 65536 times",
         [&] {
             ImageRequest request;
             request.imports = {{"a.dll", {longName}}};
             request.extraSectionBytes = (kMany + 1) * 8;
             PeBytes pe = buildPe(request);
             // Follows the first descriptor to its name table and takes the first entry there, the
             // address of the long name. A memory address becomes a file offset by subtracting the
             // section's address and adding its file position: with a section at 0x1000 stored at
             // 0x400, address 0x1200 is offset 0x600. This must come before the next line replaces
             // the table's address.
             const std::uint32_t name = get32(pe, pe.sectionData + get32(pe, pe.importDescriptors) - pe.sectionAddress);
             // The name's 32-bit address is widened to 8 bytes with zeros, so the ordinal bit
             // stays clear and each entry imports by name.
             pe.put32(pe.importDescriptors, longTable(pe, (kMany + 1) * 8, kMany, name, 8));
             return pe;
         }},
        {"65536 exports, each of them named by one long name",
         [&] {
             ImageRequest request;
             request.exports = {longName};
             // Each export needs 4 bytes in the function table, 4 in the name table and 2 in the
             // ordinal table. The 16 further bytes leave 4 between neighbouring tables and 8 after
             // the last, so the three don't overlap.
             request.extraSectionBytes = kMany * 10 + 16;
             PeBytes pe = buildPe(request);
             const std::uint32_t name = get32(pe, pe.exportNameTable);
             pe.put32(pe.exportDirectory + 20, kMany);
             pe.put32(pe.exportDirectory + 24, kMany);
             // The tables start 10, 6 and 2 bytes per export before the section's end, plus 16, 12
             // and 8. Every function gets the same address, every name the same text, and every
             // name's ordinal entry is 0, so all the names lead to the first function.
             pe.put32(pe.exportDirectory + 28, longTable(pe, kMany * 10 + 16, kMany, 0x100, 4));
             pe.put32(pe.exportDirectory + 32, longTable(pe, kMany * 6 + 12, kMany, name, 4));
             pe.put32(pe.exportDirectory + 36, longTable(pe, kMany * 2 + 8, kMany, 0, 2));
             return pe;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PeReadResult result = readAll(c.craft().bytes);
        EXPECT_EQ(result.defect, PeDefect::TooManyEntries);
        EXPECT_TRUE(result.headersRead());
    }
}

TEST(PeImageTest, ReadsOnlyWhatItNeeds) {
    ImageRequest request;
    request.exports = kFiveExports;
    // A mebibyte of padding makes the section far larger than the 8192 bytes allowed below, so a
    // reader that loads whole sections fails.
    request.extraSectionBytes = 1 << 20;
    const PeBytes pe = buildPe(request);
    CountingSource source(pe.bytes);
    const PeReadResult result = readPeImage(source);
    EXPECT_EQ(result.defect, PeDefect::None);
    EXPECT_LT(source.bytesRead, 8192u);

    // A second source over the same bytes, since the first has already counted what the full read
    // took.
    CountingSource headersOnly(pe.bytes);
    EXPECT_TRUE(readPeHeaders(headersOnly).headersRead());
    // The DOS header, the PE header, the optional header up to the
    // delay-import directory (of its 240 bytes), the one section header.
    EXPECT_EQ(headersOnly.bytesRead, 64u + 26u + 224u + 40u);
}

TEST(PeImageTest, AFileThatCannotBeReadSaysSo) {
    const PeBytes pe = buildPe({});
    // The image is good and its size is right, so refused reads are the only possible cause. They
    // must give a defect of their own, not be taken for a short or damaged file.
    CountingSource source(pe.bytes, true);
    EXPECT_EQ(readPeImage(source).defect, PeDefect::Unreadable);
}

TEST(PeImageTest, ReadsImportedFunctionsByNameAndOrdinalInBothForms) {
    // Name table entries are 8 bytes in PE32+ and 4 in PE32, with the ordinal mark in the top bit
    // of each, so both forms need the whole round trip.
    for (const bool pe32Plus : {true, false}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        ImageRequest request;
        request.pe32Plus = pe32Plus;
        request.machine = pe32Plus ? 0x8664 : 0x014C;
        // In a request, "#7" stands for an import by ordinal 7 and comes back with an empty name
        // and that number; an import by name comes back with ordinal 0.
        request.imports = {{"helper.dll", {"Open", "#7"}}, {"KERNEL32.dll", {"Sleep"}}, {"HELPER.DLL", {"Close"}}};
        request.delayImports = {{"late.dll", {"Later", "#3"}}};
        const PeReadResult result = readAll(buildPe(request).bytes);
        ASSERT_EQ(result.defect, PeDefect::None);
        // Descriptors naming the same DLL in another case add to its functions.
        ASSERT_EQ(result.image.imports.size(), 2u);
        EXPECT_EQ(result.image.imports[0].functions,
                  (std::vector<ImportedFunction>{{"Open", 0}, {"", 7}, {"Close", 0}}));
        EXPECT_TRUE(result.image.imports[0].functions[1].byOrdinal());
        EXPECT_EQ(result.image.imports[1].functions, (std::vector<ImportedFunction>{{"Sleep", 0}}));
        ASSERT_EQ(result.image.delayImports.size(), 1u);
        EXPECT_EQ(result.image.delayImports[0].name, "late.dll");
        EXPECT_EQ(result.image.delayImports[0].functions, (std::vector<ImportedFunction>{{"Later", 0}, {"", 3}}));
    }
}

TEST(PeImageTest, ExportsAreFoundByNameAndOrdinalWithTheirForwarders) {
    ImageRequest request;
    // Request spelling: "#" is an export without a name, and text after "=" is its forwarder.
    // Ordinals follow the position, starting at 1, so the nameless export is 2 and Gamma is 4. The
    // "#4" at the end of Gamma's forwarder belongs to the forwarder's text and is kept as written.
    request.exports = {"Zeta", "#", "Alpha=OTHER.Beta", "Gamma=api-ms-win-core-x-l1-1-0.#4"};
    const PeReadResult result = readAll(buildPe(request).bytes);
    ASSERT_EQ(result.defect, PeDefect::None);
    const ExportTable& exports = result.image.exports;
    struct Case {
        const char* name;
        const ExportedFunction* found;
        std::uint32_t ordinal;
        std::string forwarder;
    };
    for (const Case& c : {Case{"Zeta", exports.byName("Zeta"), 1, ""}, Case{"#2", exports.byOrdinal(2), 2, ""},
                          Case{"Alpha", exports.byName("Alpha"), 3, "OTHER.Beta"},
                          Case{"#4", exports.byOrdinal(4), 4, "api-ms-win-core-x-l1-1-0.#4"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.found, nullptr);
        EXPECT_EQ(c.found->ordinal, c.ordinal);
        EXPECT_EQ(c.found->forwarder, c.forwarder);
    }
    EXPECT_EQ(exports.byName("zeta"), nullptr) << "export names compare exactly";
    // "Beta" occurs only as the target inside Alpha's forwarder, which doesn't make it an export
    // of this image.
    EXPECT_EQ(exports.byName("Beta"), nullptr);
    // Ordinals here run from 1 to 4, so 0 and 5 are the nearest values on either side and must
    // find nothing.
    EXPECT_EQ(exports.byOrdinal(0), nullptr);
    EXPECT_EQ(exports.byOrdinal(5), nullptr);
}

TEST(PeImageTest, DamagedFunctionTablesAreNamed) {
    struct Case {
        const char* name;
        std::function<void(PeBytes&)> damage;
        PeDefect defect;
    };
    // The defects are shared by tables that belong together: the export function table counts as
    // part of the export directory, and the ordinal table as part of the name table. 0x10000000
    // functions of 4 bytes each would need a gibibyte. Offset 4 of a delay-import descriptor is
    // the DLL name's address.
    const std::vector<Case> cases{
        {"name table outside", [](PeBytes& pe) { pe.put32(pe.importDescriptors, 0x7FFF0000); },
         PeDefect::ImportedFunctionsOutsideFile},
        {"function name outside",
         [](PeBytes& pe) {
             // The first entry of the first DLL's name table.
             const std::size_t table = pe.sectionData +
                                       (pe.bytes[pe.importDescriptors] | (pe.bytes[pe.importDescriptors + 1] << 8)) -
                                       pe.sectionAddress;
             // The table's address is put together from its two low bytes only, so this works
             // while addresses in the built image stay below 65536. The write changes the lower
             // half of an 8-byte entry; the ordinal bit in the upper half stays clear, so the
             // entry is still read as a name.
             pe.put32(table, 0x7FFF0000);
         },
         PeDefect::ImportedFunctionsOutsideFile},
        {"delay-import directory outside", [](PeBytes& pe) { pe.put32(pe.directory(13), 0x7FFF0000); },
         PeDefect::DelayImportDirectoryOutsideFile},
        {"delay-import name outside", [](PeBytes& pe) { pe.put32(pe.delayDescriptors + 4, 0x7FFF0000); },
         PeDefect::ImportNameOutsideFile},
        {"export function table outside", [](PeBytes& pe) { pe.put32(pe.exportDirectory + 28, 0x7FFF0000); },
         PeDefect::ExportDirectoryOutsideFile},
        {"huge export function count", [](PeBytes& pe) { pe.put32(pe.exportDirectory + 20, 0x10000000); },
         PeDefect::ExportDirectoryOutsideFile},
        {"export ordinal table outside", [](PeBytes& pe) { pe.put32(pe.exportDirectory + 36, 0x7FFF0000); },
         PeDefect::ExportNameTableOutsideFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRequest request;
        // Each kind of table gets one entry, so that every field the cases overwrite exists in the
        // image.
        request.imports = {{"helper.dll", {"Open"}}};
        request.delayImports = {{"late.dll", {"Later"}}};
        request.exports = {"ORVI_IsUSB30"};
        PeBytes pe = buildPe(request);
        c.damage(pe);
        const PeReadResult result = readAll(pe.bytes);
        EXPECT_EQ(result.defect, c.defect);
        EXPECT_TRUE(result.headersRead());
    }
}

TEST(PeImageTest, AnOrdinalPointingPastTheFunctionsIsIgnored) {
    ImageRequest request;
    request.exports = {"Only"};
    PeBytes pe = buildPe(request);
    // The one name's ordinal-table entry points past the one function.
    pe.put16(pe.exportNameTable + 4, 9);
    const PeReadResult result = readAll(pe.bytes);
    EXPECT_EQ(result.defect, PeDefect::None);
    // The name is in the file but leads to no function, so the lookup must return null, without a
    // defect for the image.
    EXPECT_EQ(result.image.exports.byName("Only"), nullptr);
}

TEST(PeImageTest, ExportNamesReadBeforeADefectAreStillFoundByName) {
    ImageRequest request;
    request.exports = {"A", "B", "C"};
    PeBytes pe = buildPe(request);
    // The name table out of order, B before A, and its last entry outside the file.
    const auto get32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(pe.bytes[at] | (pe.bytes[at + 1] << 8) | (pe.bytes[at + 2] << 16) |
                                          (pe.bytes[at + 3] << 24));
    };
    // A's address is saved first because the next line overwrites its slot with B's.
    const std::uint32_t a = get32(pe.exportNameTable);
    pe.put32(pe.exportNameTable, get32(pe.exportNameTable + 4));
    pe.put32(pe.exportNameTable + 4, a);
    // Three names of 4 bytes put the ordinal table 12 bytes on. Its first two entries are swapped
    // along with the names, so B still leads to index 1 and A to index 0.
    const std::size_t ordinals = pe.exportNameTable + 12;
    pe.put16(ordinals, 1);
    pe.put16(ordinals + 2, 0);
    pe.put32(pe.exportNameTable + 8, 0x7FFF0000);
    const PeReadResult result = readAll(pe.bytes);
    EXPECT_EQ(result.defect, PeDefect::ExportNameOutsideFile);
    // With the table in the order B, A, a search that trusted the file's order could miss a name.
    // Both must be found although reading stopped at the third entry. Index 0 is ordinal 1 and
    // index 1 is ordinal 2.
    for (const char* name : {"A", "B"}) {
        SCOPED_TRACE(name);
        const ExportedFunction* found = result.image.exports.byName(name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->ordinal, name[0] == 'A' ? 1u : 2u);
    }
}

}  // namespace
}  // namespace camsub::pe::test

namespace camsub::pe::test {
namespace {

// Starts with a UTF-8 byte order mark, which the reader has to get past before the XML. The last
// escape ends at "<" because that is no hex digit; a digit or a letter from a to f there would be
// taken into the escape.
constexpr char kManifest[] =
    "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n"
    "<assembly xmlns='urn:schemas-microsoft-com:asm.v1' manifestVersion='1.0'><dependency><dependentAssembly>"
    "<assemblyIdentity type='win32' name='Microsoft.VC90.CRT' version='9.0.21022.8' processorArchitecture='amd64' "
    "publicKeyToken='1fc8b3b9a1e18e3b'/></dependentAssembly></dependency></assembly>";

TEST(PeImageTest, TheEmbeddedManifestTheLoaderTakesIsRead) {
    struct Case {
        const char* name;
        std::uint32_t id;
        std::function<void(PeBytes&)> change;
        ManifestState state;
    };
    // A resource directory has a 16-byte header and entries of 8 bytes, so offset 20 is the first
    // entry's target. Its top bit means another directory: 24 lacks the bit, while 0x80FFFFF0 has
    // it but points far outside. The next directory starts at 16 + 8 = 24, with an entry count at
    // its offset 12. The data entry holds the text's address, then its size; 100 bytes end inside
    // the opening assembly tag. Flag 0x0200 at offset 70 declares no isolation.
    const std::vector<Case> cases{
        {"resource 2, as a linker embeds it in a DLL", 2, [](PeBytes&) {}, ManifestState::Read},
        {"resource 1", 1, [](PeBytes&) {}, ManifestState::Read},
        {"resource 3 is not taken for the imports", 3, [](PeBytes&) {}, ManifestState::None},
        {"an image loaded without isolation", 2, [](PeBytes& pe) { pe.put16(pe.optionalHeader + 70, 0x0200); },
         ManifestState::None},
        {"the type's entry leads to data, not to a directory", 2,
         [](PeBytes& pe) { pe.put32(pe.resourceDirectory + 20, 24); }, ManifestState::Unreadable},
        {"the id's directory lies outside the file", 2,
         [](PeBytes& pe) { pe.put32(pe.resourceDirectory + 20, 0x80FFFFF0u); }, ManifestState::Unreadable},
        {"an implausible number of entries", 2, [](PeBytes& pe) { pe.put16(pe.resourceDirectory + 24 + 12, 0xFFFF); },
         ManifestState::Unreadable},
        {"the manifest's text lies outside the file", 2,
         [](PeBytes& pe) { pe.put32(pe.manifestDataEntry, 0x7FFF0000); }, ManifestState::Unreadable},
        {"an oversized manifest", 2, [](PeBytes& pe) { pe.put32(pe.manifestDataEntry + 4, kMaxManifestBytes + 1); },
         ManifestState::Unreadable},
        {"the manifest's text cut short", 2, [](PeBytes& pe) { pe.put32(pe.manifestDataEntry + 4, 100); },
         ManifestState::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRequest request;
        request.exports = kFiveExports;
        request.manifest = kManifest;
        request.manifestId = c.id;
        PeBytes pe = buildPe(request);
        c.change(pe);
        const PeReadResult result = readAll(pe.bytes);
        // The manifest's damage is its own: the image is read as before.
        EXPECT_EQ(result.defect, PeDefect::None);
        EXPECT_EQ(foundExports(result.image), kFiveExports);
        EXPECT_EQ(result.image.manifest.state, c.state);
        const std::vector<AssemblyIdentity> expected{
            {"Microsoft.VC90.CRT", "9.0.21022.8", "amd64", "1fc8b3b9a1e18e3b"}};
        // Dependencies are filled only when the manifest was read in full. A manifest that is
        // absent or unreadable must leave the list empty, with nothing kept from a partial parse.
        EXPECT_EQ(result.image.manifest.dependencies,
                  c.state == ManifestState::Read ? expected : std::vector<AssemblyIdentity>{});
    }
}

TEST(PeImageTest, TheManifestIsReadEvenWhenAnEarlierDirectoryIsDamaged) {
    ImageRequest request;
    request.exports = kFiveExports;
    request.manifest = kManifest;
    PeBytes pe = buildPe(request);
    // Moves the export directory outside every section, which ends the reading of exports with a
    // defect.
    pe.put32(pe.directory(0), 0x7FFF0000);
    const PeReadResult result = readAll(pe.bytes);
    EXPECT_EQ(result.defect, PeDefect::ExportDirectoryOutsideFile);
    // The image's defect and the manifest's state are reported separately, so a caller can still
    // use the manifest of an image that isn't complete.
    EXPECT_EQ(result.image.manifest.state, ManifestState::Read);
}

}  // namespace
}  // namespace camsub::pe::test
