#pragma once

// A reader of the headers, the import and delay-import directories and the
// export table of a Windows image (PE32 or PE32+) that treats the file as
// untrusted: every read goes through CheckedSource, no address outside the
// file is followed, the counts it walks are capped. A damaged image gives a
// defect, never a crash. Nothing of the image is run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pe/byte_source.h"
#include "pe/manifest.h"

namespace camsub::pe {

// The first problem met; reading stops there. Defects up to
// SectionTableOutsideFile mean the file is not a usable PE image at all
// (Missing: there is no such file); later ones leave the headers read and
// the directories incomplete.
enum class PeDefect {
    None,
    Missing,
    Unreadable,
    NoDosHeader,
    NoMzSignature,
    NtHeadersOutsideFile,
    NoPeSignature,
    OptionalHeaderTruncated,
    UnknownOptionalHeaderMagic,
    SectionTableOutsideFile,
    SectionDataOutsideFile,
    ImportDirectoryOutsideFile,
    ImportNameOutsideFile,
    ImportNameUnterminated,
    TooManyImports,
    TooManyEntries,
    ImportedFunctionsOutsideFile,
    DelayImportDirectoryOutsideFile,
    ExportDirectoryOutsideFile,
    ExportNameTableOutsideFile,
    ExportNameOutsideFile,
    ExportNameUnterminated,
};

inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;
inline constexpr std::uint16_t kMachineArm = 0x01C4;
inline constexpr std::uint16_t kMachineArm64 = 0xAA64;
inline constexpr std::uint16_t kCharacteristicDll = 0x2000;

// More distinct DLLs than any real image imports; a longer import directory
// is damage, and walking it would only cost time.
inline constexpr std::size_t kMaxImportedDlls = 1024;
// A DLL name longer than this (with its terminator) cannot name a file.
inline constexpr std::size_t kMaxImportNameBytes = 260;
// Functions imported from one DLL, and exported by one image: ordinals are 16 bits.
inline constexpr std::size_t kMaxFunctions = 65536;
// A function or forwarder name longer than this is damage.
inline constexpr std::size_t kMaxFunctionNameBytes = 4096;
// What one image's tables may hold together: each imported DLL and function
// (delay imports included), each slot of the export table and each export
// name is an entry, and a name or forwarder counts one entry more for every
// kEntryNameBytes of it. No real image comes near it; the caps above alone let a
// crafted file of a few hundred kilobytes make tens of millions of entries.
inline constexpr std::size_t kMaxImageEntries = std::size_t{1} << 18;
inline constexpr std::size_t kEntryNameBytes = 64;

// One function an image imports: by name, or by ordinal alone.
struct ImportedFunction {
    std::string name;  // empty when imported by ordinal
    std::uint16_t ordinal = 0;

    bool byOrdinal() const { return name.empty(); }
    friend bool operator==(const ImportedFunction&, const ImportedFunction&) = default;
};

struct ImportedDll {
    std::string name;  // bytes as in the file
    std::vector<ImportedFunction> functions;
};

// One function of the export table: where it lies, or which function of
// another DLL it forwards to ("OTHER.Name" or "OTHER.#12").
struct ExportedFunction {
    std::uint32_t ordinal = 0;
    std::string forwarder;      // empty when the function lies in the image
    std::uint32_t address = 0;  // relative to the image; of the text for a forwarder
};

struct ExportTable {
    std::uint32_t ordinalBase = 0;
    // By ordinal - ordinalBase; an entry of address 0 is a gap (nullopt).
    std::vector<std::optional<ExportedFunction>> functions;
    // Names with the index into `functions` they stand for, sorted by name.
    std::vector<std::pair<std::string, std::uint32_t>> names;

    const ExportedFunction* byName(std::string_view name) const;
    const ExportedFunction* byOrdinal(std::uint32_t ordinal) const;
};

enum class ManifestState {
    None,  // no manifest the loader would take for the image's imports
    Read,
    Unreadable,  // there is one, but its resource entries or its text could not be read
};

// The embedded manifest the loader takes for the image's own imports: the
// RT_MANIFEST resource 2, else 1 (3 is not used for imports); none when the
// image asks to be loaded without isolation.
struct EmbeddedManifest {
    ManifestState state = ManifestState::None;
    std::vector<AssemblyIdentity> dependencies;
};

// More resource entries in one directory than this is damage.
inline constexpr std::size_t kMaxResourceEntries = 4096;

struct PeImage {
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::uint16_t subsystem = 0;
    bool pe32Plus = false;
    // The security directory names a non-empty range inside the file: a
    // certificate table (an Authenticode signature) is attached. Whether it is
    // valid is not checked. Always false for an image read from memory.
    bool signaturePresent = false;
    // Each DLL the import directory names, in its order, each name once
    // (compared without regard to ASCII case), with the functions imported
    // from it over all its descriptors.
    std::vector<ImportedDll> imports;
    // The same for the delay-import directory: loaded on first use.
    std::vector<ImportedDll> delayImports;
    ExportTable exports;
    // Read whenever the headers are, even when a directory before it is damaged.
    EmbeddedManifest manifest;
    std::uint64_t entries = 0;  // what its tables hold, as kMaxImageEntries counts them
};

// False for the defects that leave no usable image at all.
constexpr bool headersReadDespite(PeDefect defect) {
    return defect == PeDefect::None || defect > PeDefect::SectionTableOutsideFile;
}

struct PeReadResult {
    PeDefect defect = PeDefect::None;
    PeImage image;  // what was read before the defect

    bool headersRead() const { return headersReadDespite(defect); }
    bool complete() const { return defect == PeDefect::None; }
};

// Reads headers, imports, delay imports, exports and the embedded manifest.
PeReadResult readPeImage(ByteSource& source);

// Only the headers: enough for the architecture of a program.
PeReadResult readPeHeaders(ByteSource& source);

// The headers and the exports of an image as the loader laid it out in a
// process's memory: an address relative to the image is the offset into
// `memory`, whose size is the image's.
PeReadResult readLoadedPeExports(ByteSource& memory);

}  // namespace camsub::pe
