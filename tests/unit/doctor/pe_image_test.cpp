// The PE reader over hand-built images: what it reads from good ones, and a
// clear defect, never a read outside the file, for damaged ones.

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "doctor/pe_image.h"
#include "orvizil/camsub_camera_library.h"
#include "pe_builder.h"

namespace camsub::doctor::test {
namespace {

// Builds PE images in memory with buildPe, patches chosen fields in some of them, runs the reader
// over the bytes and compares the defect and the image fields it returns. The reader sees the file
// through CountingSource, which reports reads past the end and adds up what was read. readAll
// joins the two for tests that need just the result; others hold the source themselves, to look at
// its count or to make reads fail. The order of kWanted is also the order expected in
// foundExports.
const std::array<std::string_view, CAMSUB_EXPORT_COUNT> kWanted = CAMSUB_EXPORT_NAMES;
const std::vector<std::string> kFiveExports(kWanted.begin(), kWanted.end());

// Hands out the bytes and counts what was read; reads past the end fail the test.
class CountingSource final : public ByteSource {
public:
    // Keeps a reference, so the vector must outlive the source. With failReads even a read inside
    // the file returns false, while size() still gives the true length.
    explicit CountingSource(const std::vector<std::uint8_t>& bytes, bool failReads = false)
        : bytes_(bytes), failReads_(failReads) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // EXPECT_LE records the failure but lets the code run on, so the next line has to test the
        // bound again before copy_n uses the offset.
        EXPECT_LE(offset + out.size(), bytes_.size()) << "read outside the file";
        if (failReads_ || offset + out.size() > bytes_.size()) return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        bytesRead += out.size();
        return true;
    }
    std::uint64_t bytesRead = 0;

private:
    const std::vector<std::uint8_t>& bytes_;
    bool failReads_;
};

PeReadResult readAll(const std::vector<std::uint8_t>& bytes) {
    CountingSource source(bytes);
    return readPeImage(source, kWanted);
}

TEST(PeImageTest, ReadsAGoodDllOfEitherArchitecture) {
    // Each machine is tested with its own layout: the directory entries start at offset 112 of a
    // PE32+ optional header, but at 96 of a PE32 one.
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
        request.exports = {"Other", "ORVI_GetDeviceList", "ORVI_IsUSB30"};
        const PeReadResult result = readAll(buildPe(request).bytes);

        EXPECT_EQ(result.defect, PeDefect::None);
        EXPECT_TRUE(result.complete());
        EXPECT_EQ(result.image.machine, c.machine);
        EXPECT_EQ(result.image.pe32Plus, c.pe32Plus);
        EXPECT_EQ(result.image.characteristics & kCharacteristicDll, kCharacteristicDll);
        EXPECT_EQ(result.image.subsystem, 3);
        EXPECT_EQ(result.image.importedDlls, request.imports);
        // In the order asked for, not the image's.
        EXPECT_EQ(result.image.foundExports, (std::vector<std::string>{"ORVI_IsUSB30", "ORVI_GetDeviceList"}));
    }
}

TEST(PeImageTest, ExportNamesMatchOnlyWhole) {
    ImageRequest request;
    // One name has a letter too many, one is a letter short of ORVI_GetPType, one is in lower case
    // and one has 5000 letters. None may match, and the long one may not count as a defect either.
    request.exports = {"ORVI_IsUSB30X", "ORVI_GetPTyp", "orvi_iscameraready", std::string(5000, 'A'),
                       "ORVI_GetDeviceNum"};
    const PeReadResult result = readAll(buildPe(request).bytes);
    EXPECT_EQ(result.defect, PeDefect::None);
    EXPECT_EQ(result.image.foundExports, (std::vector<std::string>{"ORVI_GetDeviceNum"}));
}

TEST(PeImageTest, ImportsAreListedOnceWhateverTheirCase) {
    ImageRequest request;
    request.imports = {"KERNEL32.dll", "kernel32.DLL", "msvcrt.dll", "Kernel32.dll"};
    const PeReadResult result = readAll(buildPe(request).bytes);
    EXPECT_EQ(result.defect, PeDefect::None);
    EXPECT_EQ(result.image.importedDlls, (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

TEST(PeImageTest, AnImageWithoutDirectoriesIsComplete) {
    ImageRequest request;
    request.imports.clear();
    PeBytes pe = buildPe(request);
    // Offset 108 holds the number of directory entries in a PE32+ header (PE32 has it at 92), so
    // this relies on the default request being PE32+. With a count of 0 the reader may not use the
    // import or export entry, whatever bytes stand there.
    pe.put32(pe.optionalHeader + 108, 0);  // no data directories at all
    const PeReadResult result = readAll(pe.bytes);
    EXPECT_EQ(result.defect, PeDefect::None);
    EXPECT_TRUE(result.image.importedDlls.empty());
    EXPECT_TRUE(result.image.foundExports.empty());
}

TEST(PeImageTest, EveryCutOfAGoodImageGivesADefectNeverAWrongImage) {
    ImageRequest request;
    request.exports = kFiveExports;
    const PeBytes pe = buildPe(request);
    // Stops one byte short of the whole image, so each length is a true cut. The limits below
    // follow the order in which the headers lie in the file.
    for (std::size_t length = 0; length < pe.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> cut(pe.bytes.begin(), pe.bytes.begin() + static_cast<std::ptrdiff_t>(length));
        const PeReadResult result = readAll(cut);
        if (length < 64) {
            EXPECT_EQ(result.defect, PeDefect::NoDosHeader);
        } else if (length < pe.ntHeaders + 26) {
            // The 26 bytes are the 4-byte signature, the 20-byte file header and the 2-byte magic
            // that tells PE32 from PE32+.
            EXPECT_EQ(result.defect, PeDefect::NtHeadersOutsideFile);
        } else if (length < pe.sectionTable) {
            // A cut behind the 128 bytes the reader takes from this header counts too: the whole
            // stated size of the header has to fit in the file.
            EXPECT_EQ(result.defect, PeDefect::OptionalHeaderTruncated);
        } else if (length < pe.sectionTableEnd) {
            EXPECT_EQ(result.defect, PeDefect::SectionTableOutsideFile);
        } else {
            // The headers are whole; what lies in the cut-off part of the section is missing.
            EXPECT_TRUE(result.headersRead());
            EXPECT_EQ(result.image.machine, 0x8664);
            // A cut that removes only bytes the reader has no use for may still be complete. Then
            // both lists must be whole, since a shorter list without a defect would be a wrong
            // image.
            if (result.complete()) {
                EXPECT_EQ(result.image.importedDlls, request.imports);
                EXPECT_EQ(result.image.foundExports, kFiveExports);
            }
        }
    }
}

TEST(PeImageTest, DamagedHeadersAreNamed) {
    struct Case {
        const char* name;
        std::function<void(PeBytes&)> damage;
        PeDefect defect;
    };
    // Offset 0x3C of the DOS header holds the place of the PE header; from there, 6 is the number
    // of sections and 20 the size of the optional header. A place of 0xFFFFFFF0 plus 26 would wrap
    // to 10 in 32 bits and seem to lie inside the file. A size of 96 would do for PE32 without
    // directories, but PE32+ needs 112. The 100 letters of the text file pass the 64-byte limit,
    // so it is the signature that fails.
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
        PeBytes pe = buildPe({});
        c.damage(pe);
        const PeReadResult result = readAll(pe.bytes);
        EXPECT_EQ(result.defect, c.defect);
        EXPECT_FALSE(result.headersRead());
    }
}

TEST(PeImageTest, DamagedDirectoriesAreNamedAndTheHeadersKept) {
    struct Case {
        const char* name;
        std::function<void(PeBytes&)> damage;
        PeDefect defect;
    };
    // directory(0) is the export entry, directory(1) the import entry. Offset 12 of an import
    // descriptor is the address of the DLL's name; in the export directory 24 is the number of
    // names and 32 the address of their table. Two values would wrap in 32-bit sums: 0xFFFFFFFC
    // plus a 20-byte descriptor gives 16, and 0xFFFFFFFF names of 4 bytes each give 0xFFFFFFFC.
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
             std::fill_n(pe.bytes.begin() + static_cast<std::ptrdiff_t>(pe.importNames.back()), 300, 'A');
         },
         PeDefect::ImportNameUnterminated},
        {"descriptors without end",
         [](PeBytes& pe) {
             // Every descriptor up to the end of the section names the first DLL.
             for (std::size_t at = pe.importDescriptors; at + 20 <= pe.bytes.size(); at += 20) {
                 // This also overwrites the empty descriptor that ended the list. Without it the
                 // reader walks on until the section ends, here before the cap that gives
                 // TooManyImports.
                 pe.put32(at + 12, pe.addressOf(pe.importNames.front()));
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
             // The last three bytes of the padding become a name with no zero behind it. ORV also
             // begins ORVI_IsUSB30, so a comparison meets no mismatch before the section ends.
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
        // One export gives the name table the first entry, which the export cases redirect.
        request.exports = {"ORVI_IsUSB30"};
        request.extraSectionBytes = 64;
        PeBytes pe = buildPe(request);
        c.damage(pe);
        const PeReadResult result = readAll(pe.bytes);
        EXPECT_EQ(result.defect, c.defect);
        // Unlike the header defects above, these leave what the headers said usable, so the
        // machine can still be reported.
        EXPECT_TRUE(result.headersRead());
        EXPECT_EQ(result.image.machine, 0x8664);
    }
}

TEST(PeImageTest, EndlessOrHugeImportDirectoriesAreCut) {
    {
        SCOPED_TRACE("the same DLL named over and over");
        ImageRequest request;
        request.extraSectionBytes = 5000 * 20;
        PeBytes pe = buildPe(request);
        // The directory moved into the padding, which is filled with descriptors to its end.
        const std::size_t start = pe.bytes.size() - 5000 * 20;
        pe.put32(pe.directory(1), pe.addressOf(start));
        for (std::size_t at = start; at + 20 <= pe.bytes.size(); at += 20)
            pe.put32(at + 12, pe.addressOf(pe.importNames.front()));
        const PeReadResult result = readAll(pe.bytes);
        // Repeats are dropped, so the list stays at one DLL and a cap on its length alone would
        // not end the walk: the descriptors have to be limited as well.
        EXPECT_EQ(result.defect, PeDefect::TooManyImports);
        EXPECT_EQ(result.image.importedDlls, std::vector<std::string>{"KERNEL32.dll"});
    }
    {
        SCOPED_TRACE("more distinct DLLs than the cap");
        ImageRequest request;
        request.imports.clear();
        // The names dll0.dll to dll1099.dll all differ, so here the list itself fills up; what was
        // read up to the cap is kept.
        for (int i = 0; i < 1100; ++i) request.imports.push_back("dll" + std::to_string(i) + ".dll");
        const PeReadResult result = readAll(buildPe(request).bytes);
        EXPECT_EQ(result.defect, PeDefect::TooManyImports);
        EXPECT_EQ(result.image.importedDlls.size(), kMaxImportedDlls);
    }
}

TEST(PeImageTest, ReadsOnlyWhatItNeeds) {
    ImageRequest request;
    request.exports = kFiveExports;
    // With a mebibyte of padding, reading the whole section would go far beyond the 8192 bytes
    // allowed below.
    request.extraSectionBytes = 1 << 20;
    const PeBytes pe = buildPe(request);
    CountingSource source(pe.bytes);
    const PeReadResult result = readPeImage(source, kWanted);
    EXPECT_EQ(result.defect, PeDefect::None);
    EXPECT_LT(source.bytesRead, 8192u);

    CountingSource headersOnly(pe.bytes);
    EXPECT_TRUE(readPeHeaders(headersOnly).headersRead());
    // The DOS header, the PE header, the optional header up to the import
    // directory (of its 240 bytes), the one section header.
    EXPECT_EQ(headersOnly.bytesRead, 64u + 26u + 128u + 40u);
}

TEST(PeImageTest, AFileThatCannotBeReadSaysSo) {
    const PeBytes pe = buildPe({});
    // The file is long enough and yet each read fails, which must be told apart from a file that
    // is too short.
    CountingSource source(pe.bytes, true);
    EXPECT_EQ(readPeImage(source, kWanted).defect, PeDefect::Unreadable);
}

}  // namespace
}  // namespace camsub::doctor::test
