/*
 * Turns the bytes of a PE image into a PeImage: headers first, then imports, delay imports,
 * exports and the embedded manifest. The public functions at the end each build one Reader, which
 * learns the image's layout in readHeaders and needs it for whatever it reads afterwards.
 * Addresses found in the tables pass through mapAddress, which turns them into file offsets, and
 * the bytes then come through the bounded CheckedSource. One budget of entries is shared by the
 * import and export tables, so a small file whose tables point at the same data repeatedly cannot
 * make the result grow without limit. The first defect ends the table reading, and what was read
 * before it stays in the result.
 */
#include "pe/pe_image.h"

#include <algorithm>
#include <array>

#include "pe/dll_names.h"
#include "pe/pe_layout.h"

namespace camsub::pe {
namespace {

using namespace layout;

// Descriptors that repeat a DLL count too: a directory that names the same DLL
// over and over is walked no further than this.
constexpr std::uint64_t kMaxImportDescriptors = 4 * kMaxImportedDlls;
// Tables are read this many entries at a time.
constexpr std::size_t kTableChunk = 256;
// Most names are shorter: they are read this far first.
constexpr std::size_t kShortText = 64;

// A place in the file that an address of the loaded image corresponds to, and
// how many bytes of the file from there belong to the same section.
struct FileSpan {
    std::uint64_t offset;
    std::uint64_t available;
};

// Outside means that no file bytes stand behind the address; Failed means that the bytes are
// inside the file but the source could not deliver them.
enum class TextRead { Ok, Outside, TooLong, Unterminated, Failed };
// No is an ordinary absence and lets the caller try another id or go without a manifest; Damaged
// ends the search.
enum class ResourceFound { Yes, No, Damaged };

constexpr std::uint32_t kManifestResourceType = 24;
// The manifest resources the loader takes for a module's own imports, the preferred first.
constexpr std::uint32_t kManifestResourceIds[] = {2, 1};
// An image with this bit in its DLL characteristics asks the loader not to look for its manifest,
// so readManifest leaves such an image's manifest untouched.
constexpr std::uint16_t kNoIsolation = 0x0200;

// Holds the state for one image. readHeaders has to succeed before the table readers run, since it
// fills the directories, the sections and the image base; until then the directories have address
// 0 and the table readers would find nothing to read.
class Reader {
public:
    // `loaded`: the source is the image in memory, not its file.
    Reader(ByteSource& source, bool loaded) : source_(source), loaded_(loaded) {}

    PeDefect readHeaders(PeImage& image);
    PeDefect readImports(PeImage& image);
    PeDefect readDelayImports(PeImage& image);
    PeDefect readExports(PeImage& image);
    // Damage here is the manifest's state, not the image's defect: the loader
    // that cannot find a manifest loads the module without one.
    void readManifest(PeImage& image);
    // What the image's tables hold so far, as kMaxImageEntries counts it.
    std::uint64_t spent() const { return kMaxImageEntries - entriesLeft_; }

private:
    // The entry of the resource directory at `directory` whose id is `id`
    // (any first entry when none is given), which must lead to a directory
    // or to a data entry as `toDirectory` says; `target` is where it leads.
    ResourceFound resourceEntry(std::uint32_t directory, std::optional<std::uint32_t> id, bool toDirectory,
                                std::uint32_t& target);
    std::optional<FileSpan> mapAddress(std::uint64_t address) const;
    // The `size` bytes at `address` of the loaded image, when they lie in one
    // section (or the headers) and in the file.
    std::optional<ByteView> viewAt(std::uint64_t address, std::uint64_t size);
    // The zero-ended text at `address`, at most `limit` bytes before its zero.
    // TooLong: no zero within limit + 1 bytes; Unterminated: the section or the
    // file ends before a zero.
    TextRead readText(std::uint64_t address, std::size_t limit, std::string& text);
    // The functions of one import name table, up to its zero entry; `base` is
    // subtracted from each name's address (0 for addresses relative to the image).
    PeDefect readFunctions(std::uint64_t table, std::uint64_t base, std::vector<ImportedFunction>& functions);
    // Reads descriptors of `Descriptor` from `directory` on, merging them per DLL into `dlls`.
    template <typename Descriptor, typename Fields>
    PeDefect readDescriptors(std::uint64_t directory, PeDefect outside, Fields fields, std::vector<ImportedDll>& dlls);
    // Prefers the source's read failure over the structural defect the caller had in mind, so a
    // disk error is not reported as a malformed image. The failure flag is never cleared once set.
    PeDefect failedOr(PeDefect defect) const { return source_.failed() ? PeDefect::Unreadable : defect; }
    // Takes `entries` (and `text`'s share) from the image's budget; false when it does not hold them.
    bool spend(std::uint64_t entries, std::string_view text = {});

    // Keeps a reference to the caller's ByteSource, which therefore has to outlive the Reader.
    CheckedSource source_;
    bool loaded_;
    // Decides whether import name table entries are 8 or 4 bytes wide.
    bool pe32Plus_ = false;
    std::uint64_t imageBase_ = 0;
    // Subtracted from the name addresses of the table being read.
    std::uint64_t tableBase_ = 0;
    std::uint32_t sizeOfHeaders_ = 0;
    std::uint16_t dllCharacteristics_ = 0;
    // In file order, as readHeaders found them; mapAddress takes the first one whose file bytes
    // hold the address.
    std::vector<SectionHeader> sections_;
    std::array<DataDirectory, kDelayImportDirectory + 1> directories_{};  // address 0 when absent
    // Only spend() lowers it, and it is not refilled between tables: imports, delay imports and
    // exports draw on the same amount.
    std::uint64_t entriesLeft_ = kMaxImageEntries;
};

// The division rounds down, so a text shorter than kEntryNameBytes adds nothing to the count. A
// refused request leaves the budget as it was.
bool Reader::spend(std::uint64_t entries, std::string_view text) {
    entries += text.size() / kEntryNameBytes;
    if (entries > entriesLeft_) return false;
    entriesLeft_ -= entries;
    return true;
}

// In a loaded image an address is its own offset. In a file the section decides: with
// virtualAddress 0x1000, rawOffset 0x400 and rawSize 0x200, address 0x1010 becomes offset 0x410
// with 0x1F0 bytes available.
std::optional<FileSpan> Reader::mapAddress(std::uint64_t address) const {
    const std::uint64_t fileSize = source_.size();
    if (loaded_) return address < fileSize ? std::optional(FileSpan{address, fileSize - address}) : std::nullopt;
    for (const SectionHeader& section : sections_) {
        if (address < section.virtualAddress) continue;
        const std::uint64_t into = address - section.virtualAddress;
        // Past the section's bytes in the file there is nothing to read, even if the section is
        // larger in memory. In the example above, 0x1200 is no longer in this section.
        if (into >= section.rawSize) continue;
        const std::uint64_t offset = std::uint64_t{section.rawOffset} + into;
        if (offset >= fileSize) return std::nullopt;
        return FileSpan{offset, std::min<std::uint64_t>(section.rawSize - into, fileSize - offset)};
    }
    // The headers are loaded as they are in the file.
    if (address < sizeOfHeaders_ && address < fileSize) {
        return FileSpan{address, std::min<std::uint64_t>(sizeOfHeaders_, fileSize) - address};
    }
    return std::nullopt;
}

// The span is already cut at the end of the file, so once this size check passes, view() can fail
// only because the read itself failed. That is what lets callers use failedOr() on an empty
// result.
std::optional<ByteView> Reader::viewAt(std::uint64_t address, std::uint64_t size) {
    const std::optional<FileSpan> at = mapAddress(address);
    if (!at || at->available < size) return std::nullopt;
    return source_.view(at->offset, size);
}

TextRead Reader::readText(std::uint64_t address, std::size_t limit, std::string& text) {
    const std::optional<FileSpan> at = mapAddress(address);
    if (!at) return TextRead::Outside;
    // The second pass starts again at the beginning of the text. With a limit of 255, a 40-byte
    // name is found in the first 64 bytes; a 100-byte name needs the second read of up to 256
    // bytes.
    for (const std::uint64_t length : {std::uint64_t{kShortText}, std::uint64_t{limit} + 1}) {
        const std::uint64_t wanted = std::min(at->available, length);
        const std::optional<ByteView> bytes = source_.view(at->offset, wanted);
        if (!bytes) return TextRead::Failed;
        if (const std::optional<std::string_view> found = bytes->zeroEnded(0)) {
            // The first pass may read more than a small limit allows, so a zero that was found
            // does not yet prove the text short enough.
            if (found->size() > limit) return TextRead::TooLong;
            text.assign(*found);
            return TextRead::Ok;
        }
        // No zero among more than `limit` bytes settles it. Testing this before the end of the
        // section makes a text that fills exactly limit + 1 available bytes TooLong, not
        // Unterminated.
        if (wanted > limit) return TextRead::TooLong;
        if (wanted == at->available) return TextRead::Unterminated;
    }
    // Not reached in practice: the second pass reads either limit + 1 bytes or all that is
    // available, and both cases have returned above.
    return TextRead::TooLong;
}

// Checks each structure before using the offsets and sizes it gives for the next: DOS header, NT
// headers, optional header, directories, section table. Fields are stored in `image` as they are
// found, so an image refused later still shows, for example, its machine.
PeDefect Reader::readHeaders(PeImage& image) {
    const std::optional<DosHeader> dos = source_.get<DosHeader>(0);
    if (!dos) return failedOr(PeDefect::NoDosHeader);
    if (dos->magic != kMzMagic) return PeDefect::NoMzSignature;

    const std::optional<ByteView> ntBytes = source_.view(dos->ntHeadersOffset, kNtHeadersSize);
    if (!ntBytes) return failedOr(PeDefect::NtHeadersOutsideFile);
    const std::optional<NtHeadersStart> nt = ntBytes->get<NtHeadersStart>(0);
    const std::optional<std::uint16_t> magic = ntBytes->get<std::uint16_t>(kOptionalHeaderOffset);
    if (!nt || !magic) return PeDefect::NtHeadersOutsideFile;
    if (nt->signature != kPeSignature) return PeDefect::NoPeSignature;
    image.machine = nt->machine;
    image.characteristics = nt->characteristics;
    if (*magic != kMagicPe32 && *magic != kMagicPe32Plus) return PeDefect::UnknownOptionalHeaderMagic;
    image.pe32Plus = *magic == kMagicPe32Plus;
    pe32Plus_ = image.pe32Plus;

    const std::size_t fixedPart = image.pe32Plus ? sizeof(OptionalHeader64) : sizeof(OptionalHeader32);
    const std::uint64_t optionalHeader = std::uint64_t{dos->ntHeadersOffset} + kOptionalHeaderOffset;
    // The declared size must cover the fixed part and lie wholly in the file. The optional header
    // can then be taken from the view without testing for an empty result, and the view of it can
    // fail only through a read error.
    if (nt->optionalHeaderSize < fixedPart || !source_.inFile(optionalHeader, nt->optionalHeaderSize)) {
        return PeDefect::OptionalHeaderTruncated;
    }
    // Only the directories used are read.
    const std::size_t used =
        std::min<std::size_t>(nt->optionalHeaderSize, fixedPart + sizeof(DataDirectory) * directories_.size());
    const std::optional<ByteView> optional = source_.view(optionalHeader, used);
    if (!optional) return failedOr(PeDefect::OptionalHeaderTruncated);
    std::uint32_t directoryCount = 0;
    if (image.pe32Plus) {
        const OptionalHeader64 header = *optional->get<OptionalHeader64>(0);
        // The 64-bit base is stored as two halves: high 0x1 and low 0x80000000 give 0x180000000.
        imageBase_ = (std::uint64_t{header.imageBaseHigh} << 32) | header.imageBaseLow;
        sizeOfHeaders_ = header.sizeOfHeaders;
        image.subsystem = header.subsystem;
        dllCharacteristics_ = header.dllCharacteristics;
        directoryCount = header.directoryCount;
    } else {
        const OptionalHeader32 header = *optional->get<OptionalHeader32>(0);
        imageBase_ = header.imageBase;
        sizeOfHeaders_ = header.sizeOfHeaders;
        image.subsystem = header.subsystem;
        dllCharacteristics_ = header.dllCharacteristics;
        directoryCount = header.directoryCount;
    }
    // The header's own count may claim more entries than the optional header has room for. An
    // entry outside the view is skipped and keeps address 0, which the readers take as absent.
    for (std::size_t index = 0; index < directories_.size() && index < directoryCount; ++index) {
        const std::optional<DataDirectory> entry =
            optional->get<DataDirectory>(fixedPart + index * sizeof(DataDirectory));
        if (entry) directories_[index] = *entry;
    }
    // Unlike the other directories, this one holds a file offset, not an address in the loaded
    // image, so it is checked with inFile() and not mapped. Only its presence is noted; the
    // signature is not verified here.
    const DataDirectory security = directories_[kSecurityDirectory];
    image.signaturePresent =
        !loaded_ && security.address != 0 && security.size != 0 && source_.inFile(security.address, security.size);

    // The section table follows the optional header's declared size, not the part that was read.
    // With NT headers at 0x80 and an optional header of 0xE0 bytes it starts at 0x80 + 0x18 + 0xE0
    // = 0x178.
    const std::optional<ByteView> table =
        source_.view(optionalHeader + nt->optionalHeaderSize, std::uint64_t{nt->sectionCount} * sizeof(SectionHeader));
    if (!table) return failedOr(PeDefect::SectionTableOutsideFile);
    sections_.reserve(nt->sectionCount);
    for (std::size_t i = 0; i < nt->sectionCount; ++i)
        sections_.push_back(*table->get<SectionHeader>(i * sizeof(SectionHeader)));
    // The loader maps each section's bytes from the file and refuses an image
    // whose sections run past its end: a file cut short.
    if (!loaded_) {
        for (const SectionHeader& section : sections_) {
            // A section without file bytes, such as one for zero-initialised data, may carry any
            // offset; it is not checked.
            if (section.rawSize != 0 && !source_.inFile(section.rawOffset, section.rawSize)) {
                return PeDefect::SectionDataOutsideFile;
            }
        }
    }
    return PeDefect::None;
}

// Appends to `functions`, which may already hold entries from an earlier descriptor of the same
// DLL. On a defect the functions read so far remain in it.
PeDefect Reader::readFunctions(std::uint64_t table, std::uint64_t base, std::vector<ImportedFunction>& functions) {
    const std::uint64_t entrySize = pe32Plus_ ? 8 : 4;
    // The top bit of an entry marks an import by ordinal: bit 63 in PE32+, bit 31 in PE32.
    const std::uint64_t ordinalFlag = pe32Plus_ ? std::uint64_t{1} << 63 : std::uint64_t{1} << 31;
    for (std::uint64_t first = 0;; first += kTableChunk) {
        const std::optional<FileSpan> at = mapAddress(table + first * entrySize);
        if (!at || at->available < entrySize) return PeDefect::ImportedFunctionsOutsideFile;
        const std::uint64_t count = std::min<std::uint64_t>(at->available / entrySize, kTableChunk);
        const std::optional<ByteView> chunk = source_.view(at->offset, count * entrySize);
        if (!chunk) return failedOr(PeDefect::ImportedFunctionsOutsideFile);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t entry =
                pe32Plus_ ? *chunk->get<std::uint64_t>(i * entrySize) : *chunk->get<std::uint32_t>(i * entrySize);
            if (entry == 0) return PeDefect::None;
            // Counts what the DLL has gathered over all its descriptors, not just this table. The
            // zero entry is tested first, so a table that ends exactly at the cap is accepted.
            if (functions.size() == kMaxFunctions) return PeDefect::TooManyImports;
            if ((entry & ordinalFlag) != 0) {
                if (!spend(1)) return PeDefect::TooManyEntries;
                // The ordinal is the low 16 bits, and the name stays empty: in PE32 the entry
                // 0x80000010 is ordinal 16.
                functions.push_back({{}, static_cast<std::uint16_t>(entry)});
                continue;
            }
            // Without this the subtraction below would wrap round. With base 0x400000, the entry
            // 0x403000 gives 0x3000 and its name is read at 0x3002.
            if (entry < base) return PeDefect::ImportedFunctionsOutsideFile;
            // The name follows a two-byte hint.
            std::string name;
            switch (readText(entry - base + 2, kMaxFunctionNameBytes - 1, name)) {
                case TextRead::Ok: break;
                case TextRead::Failed: return failedOr(PeDefect::ImportedFunctionsOutsideFile);
                case TextRead::Outside:
                case TextRead::TooLong:
                case TextRead::Unterminated: return PeDefect::ImportedFunctionsOutsideFile;
            }
            // An empty name in an ImportedFunction is how an import by ordinal looks, so letting
            // one through would turn this into ordinal 0.
            if (name.empty()) return PeDefect::ImportedFunctionsOutsideFile;
            if (!spend(1, name)) return PeDefect::TooManyEntries;
            functions.push_back({std::move(name), 0});
        }
    }
}

// `fields` takes a descriptor and returns the addresses of the DLL name and of the function name
// table, both relative to the image. It may also set tableBase_, which is why it has to run before
// readFunctions is called for that descriptor.
template <typename Descriptor, typename Fields>
PeDefect Reader::readDescriptors(std::uint64_t directory, PeDefect outside, Fields fields,
                                 std::vector<ImportedDll>& dlls) {
    // The loader walks the descriptors up to the first without a name,
    // whatever size the directory claims; so does this, within a cap.
    for (std::uint64_t i = 0;; ++i) {
        // Repeated descriptors of one DLL add no new entry to `dlls`, so the limit on DLLs alone
        // would not end such a walk.
        if (i == kMaxImportDescriptors) return PeDefect::TooManyImports;
        const std::uint64_t address = directory + i * sizeof(Descriptor);
        const std::optional<ByteView> bytes = viewAt(address, sizeof(Descriptor));
        if (!bytes) return failedOr(outside);
        const auto [nameAddress, table] = fields(*bytes->template get<Descriptor>(0));
        if (nameAddress == 0) return PeDefect::None;

        std::string name;
        switch (readText(nameAddress, kMaxImportNameBytes - 1, name)) {
            case TextRead::Ok: break;
            case TextRead::Outside: return PeDefect::ImportNameOutsideFile;
            case TextRead::TooLong:
            case TextRead::Unterminated: return PeDefect::ImportNameUnterminated;
            case TextRead::Failed: return failedOr(PeDefect::ImportNameOutsideFile);
        }
        // Descriptors for "KERNEL32.dll" and "kernel32.DLL" end up in one entry, spelled as the
        // first was, with the functions of both in order.
        auto dll = std::find_if(dlls.begin(), dlls.end(),
                                [&](const ImportedDll& seen) { return equalIgnoringAsciiCase(seen.name, name); });
        if (dll == dlls.end()) {
            if (dlls.size() == kMaxImportedDlls) return PeDefect::TooManyImports;
            // The name has to be charged before it is moved into the list. A DLL seen again is not
            // charged again, though its functions are.
            if (!spend(1, name)) return PeDefect::TooManyEntries;
            dll = dlls.insert(dlls.end(), ImportedDll{std::move(name), {}});
        }
        // A DLL without a name table is still listed, with no functions from this descriptor.
        if (table != 0) {
            if (const PeDefect defect = readFunctions(table, tableBase_, dll->functions); defect != PeDefect::None)
                return defect;
        }
    }
}

PeDefect Reader::readImports(PeImage& image) {
    const std::uint32_t directory = directories_[kImportDirectory].address;
    if (directory == 0) return PeDefect::None;
    // These tables hold addresses relative to the image, so nothing is to be subtracted from them.
    tableBase_ = 0;
    return readDescriptors<ImportDescriptor>(
        directory, PeDefect::ImportDirectoryOutsideFile,
        [](const ImportDescriptor& d) {
            // Some old images have no name table: the address table holds the same before binding.
            return std::pair<std::uint64_t, std::uint64_t>{d.name, d.nameTable != 0 ? d.nameTable : d.addressTable};
        },
        image.imports);
}

// Differs from readImports in that each descriptor chooses its own address form through bit 0 of
// its attributes; one directory may mix both forms.
PeDefect Reader::readDelayImports(PeImage& image) {
    const std::uint32_t directory = directories_[kDelayImportDirectory].address;
    if (directory == 0) return PeDefect::None;
    const auto fields = [&](const DelayImportDescriptor& d) {
        // The oldest form holds absolute addresses: the image's base comes off them.
        const bool absolute = (d.attributes & 1) == 0;
        // Zero stays zero, because it means the end of the list or no table. With base 0x10000000,
        // the value 0x10005000 becomes 0x5000. A value below the base becomes 2^40, which lies
        // beyond what 32-bit section fields can reach, so mapping it fails and is reported as
        // outside the file.
        const auto relative = [&](std::uint32_t value) -> std::uint64_t {
            if (!absolute || value == 0) return value;
            return value >= imageBase_ ? value - imageBase_ : std::uint64_t{1} << 40;
        };
        // The entries inside the name table use the same form as the descriptor, so the base is
        // left here for readFunctions to subtract.
        tableBase_ = absolute ? imageBase_ : 0;
        return std::pair<std::uint64_t, std::uint64_t>{relative(d.name), relative(d.nameTable)};
    };
    return readDescriptors<DelayImportDescriptor>(directory, PeDefect::DelayImportDirectoryOutsideFile, fields,
                                                  image.delayImports);
}

// Fills the functions first, one slot per address table entry, and then the names, which refer to
// those slots by index. That order matters: a name is kept only if its slot is already known to be
// in use.
PeDefect Reader::readExports(PeImage& image) {
    const DataDirectory directory = directories_[kExportDirectory];
    if (directory.address == 0) return PeDefect::None;
    const std::optional<ByteView> bytes = viewAt(directory.address, sizeof(ExportDirectory));
    if (!bytes) return failedOr(PeDefect::ExportDirectoryOutsideFile);
    const ExportDirectory header = *bytes->get<ExportDirectory>(0);
    ExportTable& table = image.exports;
    table.ordinalBase = header.ordinalBase;
    // Both counts come straight from the file and are capped before they size a read or an
    // allocation.
    if (header.nameCount > kMaxFunctions) return PeDefect::ExportNameTableOutsideFile;
    if (header.functionCount > kMaxFunctions) return PeDefect::ExportDirectoryOutsideFile;

    const std::optional<ByteView> functions = viewAt(header.functionTable, std::uint64_t{header.functionCount} * 4);
    if (!functions) return failedOr(PeDefect::ExportDirectoryOutsideFile);
    // Empty slots are charged as well, since each takes room in the vector.
    if (!spend(header.functionCount)) return PeDefect::TooManyEntries;
    table.functions.resize(header.functionCount);
    for (std::uint32_t i = 0; i < header.functionCount; ++i) {
        const std::uint32_t address = *functions->get<std::uint32_t>(std::size_t{i} * 4);
        // A zero address is a gap in the ordinals. Its slot stays empty, so the index of the later
        // ones still matches their ordinal.
        if (address == 0) continue;
        ExportedFunction& function = table.functions[i].emplace();
        function.ordinal = header.ordinalBase + i;
        function.address = address;
        // An address inside the export directory is the text of a forwarder.
        if (address < directory.address || address - directory.address >= directory.size) continue;
        switch (readText(address, kMaxFunctionNameBytes - 1, function.forwarder)) {
            case TextRead::Ok: break;
            case TextRead::Outside: return PeDefect::ExportNameOutsideFile;
            case TextRead::TooLong:
            case TextRead::Unterminated: return PeDefect::ExportNameUnterminated;
            case TextRead::Failed: return failedOr(PeDefect::ExportNameOutsideFile);
        }
        // The slot itself was paid for above; only the forwarder's text is charged here.
        if (!spend(0, function.forwarder)) return PeDefect::TooManyEntries;
    }

    if (header.nameCount == 0) return PeDefect::None;
    const std::optional<ByteView> names = viewAt(header.nameTable, std::uint64_t{header.nameCount} * 4);
    const std::optional<ByteView> ordinals = viewAt(header.ordinalTable, std::uint64_t{header.nameCount} * 2);
    if (!names || !ordinals) return failedOr(PeDefect::ExportNameTableOutsideFile);
    table.names.reserve(header.nameCount);
    // A lambda, so that its early returns still come out at the sort below and do not leave the
    // whole function.
    const auto readNames = [&] {
        for (std::uint32_t i = 0; i < header.nameCount; ++i) {
            std::string name;
            switch (readText(*names->get<std::uint32_t>(std::size_t{i} * 4), kMaxFunctionNameBytes - 1, name)) {
                case TextRead::Ok: break;
                // No import can name it.
                case TextRead::TooLong: continue;
                case TextRead::Unterminated: return PeDefect::ExportNameUnterminated;
                case TextRead::Outside: return PeDefect::ExportNameOutsideFile;
                case TextRead::Failed: return failedOr(PeDefect::ExportNameOutsideFile);
            }
            // The ordinal table holds indexes into the function table, without the ordinal base:
            // with base 5, index 2 is the export with ordinal 7.
            const std::uint16_t index = *ordinals->get<std::uint16_t>(std::size_t{i} * 2);
            // Names that point past the table or at a gap are dropped. byName() relies on this, as
            // it dereferences the slot without looking.
            if (index < table.functions.size() && table.functions[index]) {
                if (!spend(1, name)) return PeDefect::TooManyEntries;
                table.names.emplace_back(std::move(name), index);
            }
        }
        return PeDefect::None;
    };
    const PeDefect defect = readNames();
    // Sorted also when reading stopped early: byName() searches what was read.
    std::sort(table.names.begin(), table.names.end());
    return defect;
}

// Offsets in the resource tree count from the start of the resource directory, not of the image.
// The first matching entry decides, even if a later one would fit better; `target` is written only
// when the answer is Yes.
ResourceFound Reader::resourceEntry(std::uint32_t directory, std::optional<std::uint32_t> id, bool toDirectory,
                                    std::uint32_t& target) {
    const std::uint64_t start = std::uint64_t{directories_[kResourceDirectory].address} + directory;
    const std::optional<ByteView> header = viewAt(start, sizeof(ResourceDirectory));
    if (!header) return ResourceFound::Damaged;
    const ResourceDirectory table = *header->get<ResourceDirectory>(0);
    const std::size_t count = std::size_t{table.namedEntryCount} + table.idEntryCount;
    if (count > kMaxResourceEntries) return ResourceFound::Damaged;
    if (count == 0) return ResourceFound::No;
    const std::optional<ByteView> entries =
        viewAt(start + sizeof(ResourceDirectory), count * sizeof(ResourceDirectoryEntry));
    if (!entries) return ResourceFound::Damaged;
    for (std::size_t i = 0; i < count; ++i) {
        const ResourceDirectoryEntry entry = *entries->get<ResourceDirectoryEntry>(i * sizeof(ResourceDirectoryEntry));
        // An entry with the high bit set is identified by a string, so it cannot match a numeric
        // id.
        if (id && ((entry.nameOrId & kResourceHighBit) != 0 || entry.nameOrId != *id)) continue;
        // In the offset the same bit tells a subdirectory from a data entry: 0x80000018 leads to a
        // directory at 0x18. The wrong kind at this level is damage, not absence.
        if (((entry.offset & kResourceHighBit) != 0) != toDirectory) return ResourceFound::Damaged;
        target = entry.offset & ~kResourceHighBit;
        return ResourceFound::Yes;
    }
    return ResourceFound::No;
}

// Walks type, id and language, then the data entry and the text. The manifest keeps its initial
// state when there is none to find, and becomes Unreadable when one is announced but cannot be
// followed, read or parsed. Read errors also end up there, not in the image's defect.
void Reader::readManifest(PeImage& image) {
    EmbeddedManifest& manifest = image.manifest;
    if ((dllCharacteristics_ & kNoIsolation) != 0 || directories_[kResourceDirectory].address == 0) return;
    // Three levels, each looked into once: the walk cannot go round.
    std::uint32_t ids = 0;
    ResourceFound found = resourceEntry(0, kManifestResourceType, true, ids);
    std::uint32_t languages = 0;
    if (found == ResourceFound::Yes) {
        for (const std::uint32_t id : kManifestResourceIds) {
            found = resourceEntry(ids, id, true, languages);
            // Only a missing id leads on to the next one: a damaged entry for id 2 is not papered
            // over by a good one for id 1.
            if (found != ResourceFound::No) break;
        }
    }
    if (found == ResourceFound::No) return;
    std::uint32_t data = 0;
    // Any language will do, so the first entry is taken. An empty language directory counts as
    // Unreadable too, because the manifest's id was there.
    if (found == ResourceFound::Damaged || resourceEntry(languages, std::nullopt, false, data) != ResourceFound::Yes) {
        manifest.state = ManifestState::Unreadable;
        return;
    }
    const std::optional<ByteView> entryBytes =
        viewAt(std::uint64_t{directories_[kResourceDirectory].address} + data, sizeof(ResourceDataEntry));
    const std::optional<ResourceDataEntry> entry =
        entryBytes ? entryBytes->get<ResourceDataEntry>(0) : std::optional<ResourceDataEntry>();
    // The data entry's position was relative to the resource directory, but the address it holds
    // is relative to the image. The size is checked before anything of that length is read.
    const std::optional<ByteView> text =
        entry && entry->size <= kMaxManifestBytes ? viewAt(entry->address, entry->size) : std::nullopt;
    std::optional<std::vector<AssemblyIdentity>> dependencies =
        text ? readManifestDependencies(text->chars()) : std::nullopt;
    if (!dependencies) {
        manifest.state = ManifestState::Unreadable;
        return;
    }
    manifest.state = ManifestState::Read;
    manifest.dependencies = std::move(*dependencies);
}

}  // namespace

// Needs `names` in sorted order, which readExports ensures. If a name occurs twice, the one with
// the lowest index is found, since pairs sort by name and then index. The pointer leads into
// `functions` and holds only as long as that vector is unchanged.
const ExportedFunction* ExportTable::byName(std::string_view name) const {
    const auto it = std::lower_bound(names.begin(), names.end(), name,
                                     [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
    if (it == names.end() || it->first != name) return nullptr;
    return &*functions[it->second];
}

// With base 5 and three slots, ordinals 5 to 7 are in range. The test against the base comes first
// so that the subtraction cannot wrap; a gap gives null like an ordinal out of range.
const ExportedFunction* ExportTable::byOrdinal(std::uint32_t ordinal) const {
    if (ordinal < ordinalBase || ordinal - ordinalBase >= functions.size()) return nullptr;
    const std::optional<ExportedFunction>& function = functions[ordinal - ordinalBase];
    return function ? &*function : nullptr;
}

PeReadResult readPeImage(ByteSource& source) {
    PeReadResult result;
    Reader reader(source, false);
    // readHeaders has to be first. The order of the rest decides which defect is reported when
    // several tables are damaged, and which tables stay unread after it.
    for (PeDefect (Reader::*part)(PeImage&) :
         {&Reader::readHeaders, &Reader::readImports, &Reader::readDelayImports, &Reader::readExports}) {
        result.defect = (reader.*part)(result.image);
        if (result.defect != PeDefect::None) break;
    }
    // Asks for the headers and not for a clean result, so a defect in the imports or exports does
    // not by itself cost the manifest. Coming last, a failed read in here cannot change the defect
    // already stored.
    if (result.headersRead()) reader.readManifest(result.image);
    result.image.entries = reader.spent();
    return result;
}

// Reads none of the tables, so the imports, exports and manifest in the result are as a fresh
// PeImage has them, and no entries are counted.
PeReadResult readPeHeaders(ByteSource& source) {
    PeReadResult result;
    Reader reader(source, false);
    result.defect = reader.readHeaders(result.image);
    return result;
}

// `memory` has to present the mapped image from its base, since addresses are used directly as
// offsets into it. Section data is not checked against the size and no signature is reported,
// because file offsets mean nothing in this form.
PeReadResult readLoadedPeExports(ByteSource& memory) {
    PeReadResult result;
    Reader reader(memory, true);
    result.defect = reader.readHeaders(result.image);
    if (result.defect == PeDefect::None) result.defect = reader.readExports(result.image);
    result.image.entries = reader.spent();
    return result;
}

}  // namespace camsub::pe
