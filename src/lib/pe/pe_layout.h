#pragma once

// The fixed-layout structures of a Windows image as they lie in the file,
// read whole through CheckedSource; their sizes and field places are checked
// here, so no reader indexes a literal offset.

#include <cstddef>
#include <cstdint>

namespace camsub::pe::layout {

struct DosHeader {
    std::uint16_t magic;  // "MZ"
    std::uint8_t unused[58];
    std::uint32_t ntHeadersOffset;
};
static_assert(sizeof(DosHeader) == 64 && offsetof(DosHeader, ntHeadersOffset) == 0x3C);

struct NtHeadersStart {
    std::uint32_t signature;  // "PE\0\0"
    std::uint16_t machine;
    std::uint16_t sectionCount;
    std::uint32_t timeDateStamp;
    std::uint32_t symbolTable;
    std::uint32_t symbolCount;
    std::uint16_t optionalHeaderSize;
    std::uint16_t characteristics;
};
static_assert(sizeof(NtHeadersStart) == 24 && offsetof(NtHeadersStart, optionalHeaderSize) == 20);
// The optional header follows, its form told by its first two bytes.
inline constexpr std::size_t kOptionalHeaderOffset = sizeof(NtHeadersStart);
inline constexpr std::size_t kNtHeadersSize = kOptionalHeaderOffset + 2;

inline constexpr std::uint32_t kPeSignature = 0x00004550;
inline constexpr std::uint16_t kMzMagic = 0x5A4D;
inline constexpr std::uint16_t kMagicPe32 = 0x10B;
inline constexpr std::uint16_t kMagicPe32Plus = 0x20B;

// The optional header up to its data directories, in its two forms.
struct OptionalHeader32 {
    std::uint16_t magic;
    std::uint8_t linkerVersion[2];
    std::uint32_t sizeOfCode, sizeOfInitializedData, sizeOfUninitializedData, entryPoint, baseOfCode, baseOfData;
    std::uint32_t imageBase, sectionAlignment, fileAlignment;
    std::uint16_t versions[6];
    std::uint32_t win32Version, sizeOfImage, sizeOfHeaders, checkSum;
    std::uint16_t subsystem, dllCharacteristics;
    std::uint32_t stackReserve, stackCommit, heapReserve, heapCommit, loaderFlags, directoryCount;
};
static_assert(sizeof(OptionalHeader32) == 96 && offsetof(OptionalHeader32, sizeOfHeaders) == 60 &&
              offsetof(OptionalHeader32, subsystem) == 68 && offsetof(OptionalHeader32, directoryCount) == 92);

struct OptionalHeader64 {
    std::uint16_t magic;
    std::uint8_t linkerVersion[2];
    std::uint32_t sizeOfCode, sizeOfInitializedData, sizeOfUninitializedData, entryPoint, baseOfCode;
    std::uint32_t imageBaseLow, imageBaseHigh;  // as two halves: 8-byte fields are 4-aligned on some hosts
    std::uint32_t sectionAlignment, fileAlignment;
    std::uint16_t versions[6];
    std::uint32_t win32Version, sizeOfImage, sizeOfHeaders, checkSum;
    std::uint16_t subsystem, dllCharacteristics;
    std::uint32_t sizes[8];  // stack and heap, reserve and commit, 8 bytes each
    std::uint32_t loaderFlags, directoryCount;
};
static_assert(sizeof(OptionalHeader64) == 112 && offsetof(OptionalHeader64, sizeOfHeaders) == 60 &&
              offsetof(OptionalHeader64, subsystem) == 68 && offsetof(OptionalHeader64, directoryCount) == 108);

struct DataDirectory {
    std::uint32_t address;
    std::uint32_t size;
};
static_assert(sizeof(DataDirectory) == 8);
inline constexpr std::uint32_t kExportDirectory = 0;
inline constexpr std::uint32_t kImportDirectory = 1;
inline constexpr std::uint32_t kResourceDirectory = 2;
// Its address is an offset into the file: the attribute certificate table is never loaded.
inline constexpr std::uint32_t kSecurityDirectory = 4;
inline constexpr std::uint32_t kDelayImportDirectory = 13;
inline constexpr std::uint32_t kDirectoriesUsed = 14;

struct SectionHeader {
    char name[8];
    std::uint32_t virtualSize, virtualAddress, rawSize, rawOffset;
    std::uint32_t relocations, lineNumbers;
    std::uint16_t relocationCount, lineNumberCount;
    std::uint32_t characteristics;
};
static_assert(sizeof(SectionHeader) == 40 && offsetof(SectionHeader, virtualAddress) == 12 &&
              offsetof(SectionHeader, rawOffset) == 20);

struct ImportDescriptor {
    std::uint32_t nameTable;  // "OriginalFirstThunk"; 0 in some old images
    std::uint32_t timeDateStamp, forwarderChain;
    std::uint32_t name;
    std::uint32_t addressTable;  // "FirstThunk"
};
static_assert(sizeof(ImportDescriptor) == 20 && offsetof(ImportDescriptor, name) == 12);

struct DelayImportDescriptor {
    std::uint32_t attributes;  // bit 0: the fields are addresses relative to the image, else absolute
    std::uint32_t name, moduleHandle, addressTable, nameTable, boundTable, unloadTable, timeDateStamp;
};
static_assert(sizeof(DelayImportDescriptor) == 32 && offsetof(DelayImportDescriptor, nameTable) == 16);

struct ExportDirectory {
    std::uint32_t characteristics, timeDateStamp;
    std::uint16_t majorVersion, minorVersion;
    std::uint32_t name, ordinalBase, functionCount, nameCount, functionTable, nameTable, ordinalTable;
};
static_assert(sizeof(ExportDirectory) == 40 && offsetof(ExportDirectory, nameTable) == 32);

// The resource directory is a tree: type, then name or id, then language,
// each level a directory whose entries lie right behind it. Offsets are from
// the start of the resource directory; the data entry's address is one of
// the loaded image.
struct ResourceDirectory {
    std::uint32_t characteristics, timeDateStamp;
    std::uint16_t majorVersion, minorVersion;
    std::uint16_t namedEntryCount, idEntryCount;  // the named entries come first
};
static_assert(sizeof(ResourceDirectory) == 16 && offsetof(ResourceDirectory, idEntryCount) == 14);

struct ResourceDirectoryEntry {
    std::uint32_t nameOrId;  // high bit: the offset of a name, else an id
    std::uint32_t offset;    // high bit: of a directory, else of a data entry
};
static_assert(sizeof(ResourceDirectoryEntry) == 8);
inline constexpr std::uint32_t kResourceHighBit = 0x80000000;

struct ResourceDataEntry {
    std::uint32_t address, size, codePage, reserved;
};
static_assert(sizeof(ResourceDataEntry) == 16);

}  // namespace camsub::pe::layout
