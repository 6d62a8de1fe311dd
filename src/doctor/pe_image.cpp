/*
 * Reads a PE image from a ByteSource in stages: headers first, then the import names, then a
 * search for the wanted export names. One Reader carries the state between them: the headers fill
 * the section list and the directory addresses, and the later stages use these to turn addresses
 * of the loaded image into file offsets. Each stage returns the first defect it meets, and the
 * next one runs only after None. What was read up to then stays in the PeImage.
 */
#include "doctor/pe_image.h"

#include <algorithm>
#include <array>
#include <optional>

#include "doctor/dll_names.h"

namespace camsub::doctor {
namespace {

constexpr std::uint64_t kDosHeaderSize = 64;
constexpr std::uint64_t kNtHeadersOffsetField = 0x3C;
constexpr std::uint64_t kFileHeaderSize = 20;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kImportDescriptorSize = 20;
constexpr std::uint64_t kExportDirectorySize = 40;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kExportDirectoryIndex = 0;
constexpr std::uint32_t kImportDirectoryIndex = 1;
// Descriptors that repeat a DLL count too: a directory that names the same DLL
// over and over is walked no further than this.
constexpr std::uint64_t kMaxImportDescriptors = 4 * kMaxImportedDlls;
// The export name table is read this many entries at a time.
constexpr std::size_t kExportNameChunk = 256;

// Little-endian, put together byte by byte so that alignment does not matter: 0x4C 0x01 gives
// 0x014C. Neither this nor u32At checks the range; the caller must have read enough bytes.
std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// A place in the file that an address of the loaded image corresponds to, and
// how many bytes of the file from there belong to the same section.
struct FileSpan {
    std::uint64_t offset;
    std::uint64_t available;
};

// readHeaders must have returned None before readImports or readExports is called, since both
// depend on the sections and directory addresses it stores.
class Reader {
public:
    explicit Reader(ByteSource& source) : source_(source), fileSize_(source.size()) {}

    PeDefect readHeaders(PeImage& image);
    PeDefect readImports(PeImage& image);
    PeDefect readExports(PeImage& image, std::span<const std::string_view> wanted);

private:
    bool inFile(std::uint64_t offset, std::uint64_t size) const {
        // Subtracts where offset + size could wrap around: in a file of 100 bytes, offset 90 with
        // size 20 fails because 20 > 10.
        return offset <= fileSize_ && size <= fileSize_ - offset;
    }
    // Reads `size` bytes at `offset` into the buffer; false when they are not
    // all inside the file or cannot be read (unreadable_ tells which).
    bool read(std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& into);
    std::optional<FileSpan> mapAddress(std::uint32_t address) const;
    // The zero-ended text at `address`, at most `limit` bytes before its zero.
    // TooLong: no zero within limit + 1 bytes; Unterminated: the section or the
    // file ends before a zero.
    enum class TextRead { Ok, Outside, TooLong, Unterminated, Failed };
    TextRead readText(std::uint32_t address, std::size_t limit, std::string& text);

    ByteSource& source_;
    std::uint64_t fileSize_;
    // Set only when the source itself fails on a range inside the file, and never cleared; callers
    // use it to tell an I/O failure from a damaged image.
    bool unreadable_ = false;
    std::uint32_t sizeOfHeaders_ = 0;
    std::vector<Section> sections_;
    std::array<std::uint32_t, 2> directoryAddress_{};  // export, import; 0 when absent
    // Shared by the header, descriptor and text reads, each of which overwrites it: take the
    // values needed out of it before the next read or readText.
    std::vector<std::uint8_t> buffer_;
};

bool Reader::read(std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& into) {
    if (!inFile(offset, size)) return false;
    into.resize(static_cast<std::size_t>(size));
    if (!source_.read(offset, into)) {
        unreadable_ = true;
        return false;
    }
    return true;
}

// The first section in table order whose file data covers the address wins. The raw size is the
// limit, so an address in a part of a section that has no bytes in the file maps to nothing.
std::optional<FileSpan> Reader::mapAddress(std::uint32_t address) const {
    for (const Section& section : sections_) {
        if (address < section.virtualAddress) continue;
        const std::uint64_t into = address - section.virtualAddress;
        if (into >= section.rawSize) continue;
        // With virtualAddress 0x1000, rawSize 0x200 and rawOffset 0x400, address 0x1010 maps to
        // offset 0x410 with 0x1F0 bytes available; 0x1200 is already outside the section.
        const std::uint64_t offset = std::uint64_t{section.rawOffset} + into;
        if (offset >= fileSize_) return std::nullopt;
        return FileSpan{offset, std::min<std::uint64_t>(section.rawSize - into, fileSize_ - offset)};
    }
    // The headers are loaded as they are in the file.
    if (address < sizeOfHeaders_ && address < fileSize_) {
        return FileSpan{address, std::min<std::uint64_t>(sizeOfHeaders_, fileSize_) - address};
    }
    return std::nullopt;
}

Reader::TextRead Reader::readText(std::uint32_t address, std::size_t limit, std::string& text) {
    const std::optional<FileSpan> at = mapAddress(address);
    if (!at) return TextRead::Outside;
    // One byte more than the limit leaves room for the zero. The span is already cut to the file,
    // so a failing read here comes from the source.
    const std::uint64_t wanted = std::min<std::uint64_t>(at->available, limit + 1);
    if (!read(at->offset, wanted, buffer_)) return TextRead::Failed;
    const auto end = std::find(buffer_.begin(), buffer_.end(), std::uint8_t{0});
    // No zero in a full limit + 1 bytes means too long; fewer bytes than that means the section or
    // the file ended first.
    if (end == buffer_.end()) return wanted == limit + 1 ? TextRead::TooLong : TextRead::Unterminated;
    text.assign(buffer_.begin(), end);
    return TextRead::Ok;
}

PeDefect Reader::readHeaders(PeImage& image) {
    if (!read(0, kDosHeaderSize, buffer_)) return unreadable_ ? PeDefect::Unreadable : PeDefect::NoDosHeader;
    if (buffer_[0] != 'M' || buffer_[1] != 'Z') return PeDefect::NoMzSignature;
    const std::uint64_t ntHeaders = u32At(buffer_, kNtHeadersOffsetField);

    // 26 bytes: the signature (4), the file header (20) and the magic (2) that opens the optional
    // header. The offsets below count from the signature, so the magic is at 24.
    if (!read(ntHeaders, 4 + kFileHeaderSize + 2, buffer_)) {
        return unreadable_ ? PeDefect::Unreadable : PeDefect::NtHeadersOutsideFile;
    }
    if (buffer_[0] != 'P' || buffer_[1] != 'E' || buffer_[2] != 0 || buffer_[3] != 0) return PeDefect::NoPeSignature;
    image.machine = u16At(buffer_, 4);
    const std::uint16_t sectionCount = u16At(buffer_, 6);
    const std::uint16_t optionalHeaderSize = u16At(buffer_, 20);
    image.characteristics = u16At(buffer_, 22);
    const std::uint16_t magic = u16At(buffer_, 24);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus) return PeDefect::UnknownOptionalHeaderMagic;
    image.pe32Plus = magic == kMagicPe32Plus;

    // The fields up to the directory count sit at the same places in both
    // forms except the count itself; the directories follow it.
    const std::size_t countField = image.pe32Plus ? 108 : 92;
    const std::size_t fixedPart = countField + 4;
    const std::uint64_t optionalHeader = ntHeaders + 4 + kFileHeaderSize;
    // The declared size must reach past the directory count and lie wholly in the file, though
    // only its first part is read.
    if (optionalHeaderSize < fixedPart || !inFile(optionalHeader, optionalHeaderSize)) {
        return PeDefect::OptionalHeaderTruncated;
    }
    // Only the fields used: the directories after the import directory are not read.
    const std::size_t used = std::min<std::size_t>(optionalHeaderSize, fixedPart + 8 * (kImportDirectoryIndex + 1));
    if (!read(optionalHeader, used, buffer_)) return PeDefect::Unreadable;
    sizeOfHeaders_ = u32At(buffer_, 60);
    image.subsystem = u16At(buffer_, 68);
    const std::uint32_t directoryCount = u32At(buffer_, countField);
    for (std::uint32_t index : {kExportDirectoryIndex, kImportDirectoryIndex}) {
        const std::size_t at = fixedPart + std::size_t{index} * 8;
        // A directory counts only if the image declares it and the header is long enough to hold
        // it; otherwise its address stays 0, which means absent. A PE32 optional header of 104
        // bytes (fixed part 96) holds the export entry at 96 but not the import entry at 104.
        if (index < directoryCount && at + 8 <= used) directoryAddress_[index] = u32At(buffer_, at);
    }

    // The section table follows the optional header at its declared size, which may differ from
    // the part used above.
    const std::uint64_t sectionTable = optionalHeader + optionalHeaderSize;
    // The count has 16 bits, so this reads at most 65535 * 40 = 2621400 bytes.
    if (!read(sectionTable, std::uint64_t{sectionCount} * kSectionHeaderSize, buffer_)) {
        return unreadable_ ? PeDefect::Unreadable : PeDefect::SectionTableOutsideFile;
    }
    sections_.reserve(sectionCount);
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = i * kSectionHeaderSize;
        sections_.push_back({u32At(buffer_, at + 12), u32At(buffer_, at + 16), u32At(buffer_, at + 20)});
    }
    return PeDefect::None;
}

PeDefect Reader::readImports(PeImage& image) {
    const std::uint32_t directory = directoryAddress_[kImportDirectoryIndex];
    if (directory == 0) return PeDefect::None;
    // The loader walks the descriptors up to the first without a name,
    // whatever size the directory claims; so does this, within a cap.
    for (std::uint64_t i = 0;; ++i) {
        if (i == kMaxImportDescriptors) return PeDefect::TooManyImports;
        // Computed in 64 bits so that a directory near the top of the address range is caught
        // below and does not wrap round to a low address.
        const std::uint64_t address = directory + i * kImportDescriptorSize;
        if (address > UINT32_MAX) return PeDefect::ImportDirectoryOutsideFile;
        const std::optional<FileSpan> at = mapAddress(static_cast<std::uint32_t>(address));
        if (!at || at->available < kImportDescriptorSize) return PeDefect::ImportDirectoryOutsideFile;
        if (!read(at->offset, kImportDescriptorSize, buffer_)) return PeDefect::Unreadable;
        const std::uint32_t nameAddress = u32At(buffer_, 12);
        // The regular end of the list. The closing descriptor must itself be mapped in full, or
        // the check above reports the directory as outside the file.
        if (nameAddress == 0) return PeDefect::None;

        std::string name;
        // The limit leaves out the terminator: 259 bytes and a zero are accepted, 260 bytes
        // without a zero are not.
        switch (readText(nameAddress, kMaxImportNameBytes - 1, name)) {
            case TextRead::Ok: break;
            case TextRead::Outside: return PeDefect::ImportNameOutsideFile;
            case TextRead::TooLong:
            case TextRead::Unterminated: return PeDefect::ImportNameUnterminated;
            case TextRead::Failed: return unreadable_ ? PeDefect::Unreadable : PeDefect::ImportNameOutsideFile;
        }
        const bool known = std::any_of(image.importedDlls.begin(), image.importedDlls.end(),
                                       [&](const std::string& seen) { return equalIgnoringAsciiCase(seen, name); });
        // A repeated name is skipped before the check on distinct names, so it can still follow
        // the 1024th; it does use up one of the 4096 descriptors.
        if (known) continue;
        if (image.importedDlls.size() == kMaxImportedDlls) return PeDefect::TooManyImports;
        image.importedDlls.push_back(std::move(name));
    }
}

PeDefect Reader::readExports(PeImage& image, std::span<const std::string_view> wanted) {
    const std::uint32_t directory = directoryAddress_[kExportDirectoryIndex];
    // An image without an export directory is no defect; foundExports just stays empty.
    if (directory == 0 || wanted.empty()) return PeDefect::None;
    const std::optional<FileSpan> at = mapAddress(directory);
    if (!at || at->available < kExportDirectorySize) return PeDefect::ExportDirectoryOutsideFile;
    if (!read(at->offset, kExportDirectorySize, buffer_)) return PeDefect::Unreadable;
    const std::uint32_t nameCount = u32At(buffer_, 24);
    const std::uint32_t nameTable = u32At(buffer_, 32);
    if (nameCount == 0) return PeDefect::None;

    const std::optional<FileSpan> table = mapAddress(nameTable);
    // Dividing the available bytes avoids overflow in nameCount * 4: 1024 bytes hold 256 entries.
    // It also keeps nameCount below 2^30, so the 32-bit index in the loop below cannot wrap.
    if (!table || table->available / 4 < nameCount) return PeDefect::ExportNameTableOutsideFile;

    std::size_t longest = 0;
    for (std::string_view name : wanted) longest = std::max(longest, name.size());
    std::vector<bool> found(wanted.size(), false);
    std::size_t remaining = wanted.size();
    // Kept apart from buffer_, which readText overwrites for every name while the entries of this
    // chunk are still being walked.
    std::vector<std::uint8_t> chunk;
    // Stops once every wanted name is found, so damage further on in the table goes unreported.
    for (std::uint32_t first = 0; first < nameCount && remaining > 0; first += kExportNameChunk) {
        const std::uint32_t count = std::min<std::uint32_t>(nameCount - first, kExportNameChunk);
        if (!read(table->offset + std::uint64_t{first} * 4, std::uint64_t{count} * 4, chunk))
            return PeDefect::Unreadable;
        for (std::uint32_t i = 0; i < count && remaining > 0; ++i) {
            std::string name;
            // A name longer than every wanted one matches none of them: its
            // end need not be looked for.
            switch (readText(u32At(chunk, std::size_t{i} * 4), longest, name)) {
                case TextRead::Ok: break;
                case TextRead::TooLong: continue;
                case TextRead::Unterminated: return PeDefect::ExportNameUnterminated;
                case TextRead::Outside: return PeDefect::ExportNameOutsideFile;
                case TextRead::Failed: return unreadable_ ? PeDefect::Unreadable : PeDefect::ExportNameOutsideFile;
            }
            for (std::size_t w = 0; w < wanted.size(); ++w) {
                // Export names are compared exactly, case included. The found[w] test keeps a name
                // that the table repeats from lowering remaining twice, which would end the search
                // too early.
                if (!found[w] && wanted[w] == name) {
                    found[w] = true;
                    --remaining;
                }
            }
        }
    }
    // Filled only here, in the order of wanted and not of the table. A defect met during the
    // search returns earlier and leaves foundExports empty, even if some names had matched.
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        if (found[w]) image.foundExports.emplace_back(wanted[w]);
    }
    return PeDefect::None;
}

}  // namespace

PeReadResult readPeImage(ByteSource& source, std::span<const std::string_view> wantedExports) {
    PeReadResult result;
    Reader reader(source);
    result.defect = reader.readHeaders(result.image);
    // After an import defect the exports are not looked at, so an empty foundExports then says
    // nothing about what the image exports.
    if (result.defect == PeDefect::None) result.defect = reader.readImports(result.image);
    if (result.defect == PeDefect::None) result.defect = reader.readExports(result.image, wantedExports);
    return result;
}

PeReadResult readPeHeaders(ByteSource& source) {
    PeReadResult result;
    Reader reader(source);
    // None here vouches for the headers alone; the import and export directories have not been
    // looked at.
    result.defect = reader.readHeaders(result.image);
    return result;
}

}  // namespace camsub::doctor
