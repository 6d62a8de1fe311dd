#pragma once

// A reader of the headers, the import directory and the export names of a
// Windows image (PE32 or PE32+) that treats the file as untrusted: every
// offset and size is checked against the file before anything is read, no
// address outside the file is followed, the counts it walks are capped, and
// it reads only what it needs. A damaged image gives a defect, never a crash.
// Nothing of the image is run.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doctor/byte_source.h"

namespace camsub::doctor {

// The first problem met; reading stops there. Defects up to
// SectionTableOutsideFile mean the file is not a usable PE image at all;
// later ones leave the headers read and the directories incomplete.
enum class PeDefect {
    None,
    Unreadable,
    NoDosHeader,
    NoMzSignature,
    NtHeadersOutsideFile,
    NoPeSignature,
    OptionalHeaderTruncated,
    UnknownOptionalHeaderMagic,
    SectionTableOutsideFile,
    ImportDirectoryOutsideFile,
    ImportNameOutsideFile,
    ImportNameUnterminated,
    TooManyImports,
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

struct PeImage {
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::uint16_t subsystem = 0;
    bool pe32Plus = false;
    // Each DLL the import directory names, in its order, each name once
    // (compared without regard to ASCII case), bytes as in the file.
    std::vector<std::string> importedDlls;
    // Those of the asked-for export names the export name table holds.
    std::vector<std::string> foundExports;
};

struct PeReadResult {
    PeDefect defect = PeDefect::None;
    PeImage image;  // what was read before the defect

    bool headersRead() const { return defect == PeDefect::None || defect > PeDefect::SectionTableOutsideFile; }
    bool complete() const { return defect == PeDefect::None; }
};

// Reads headers, imports and which of `wantedExports` the image exports.
PeReadResult readPeImage(ByteSource& source, std::span<const std::string_view> wantedExports);

// Only the headers: enough for the architecture of a program.
PeReadResult readPeHeaders(ByteSource& source);

}  // namespace camsub::doctor
