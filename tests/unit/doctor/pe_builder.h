/*
 * Turns a request into the bytes of a small PE file held in memory. The section's contents are
 * laid out first, with offsets counted from the section's start; the headers and tables are then
 * written with those offsets converted to file offsets or image addresses. The result carries the
 * bytes together with the positions of key fields, so a test can overwrite one field in place and
 * leave the rest intact.
 */
#pragma once

// Hand-built PE images for the reader's tests: headers, one section holding
// the import descriptors, the export directory and all names, and the file
// offsets of the fields a test corrupts. Layout numbers are written out here
// on purpose, independently of the reader.

#include <cstdint>
#include <string>
#include <vector>

namespace camsub::doctor::test {

// The defaults describe an x64 DLL. Machine and header format are set independently and neither is
// derived from the other, so a consistent 32-bit image needs both changed.
struct ImageRequest {
    std::uint16_t machine = 0x8664;
    bool pe32Plus = true;
    std::uint16_t characteristics = 0x2022;  // DLL, executable, large-address-aware
    std::vector<std::string> imports{"KERNEL32.dll", "msvcrt.dll"};
    std::vector<std::string> exports;
    // Added before the section is rounded up to a multiple of 512 bytes, so a small value may
    // leave the final size unchanged.
    std::uint32_t extraSectionBytes = 0;  // zero padding at the section's end
};

// Positions are file offsets unless noted as addresses. The import and export positions stay 0
// when the request lists no such names.
struct PeBytes {
    std::vector<std::uint8_t> bytes;
    std::size_t ntHeaders = 0;  // "PE\0\0"
    std::size_t optionalHeader = 0;
    std::size_t sectionTable = 0;
    std::size_t sectionTableEnd = 0;
    std::size_t importDescriptors = 0;  // first descriptor
    // Parallel to the request's imports: entry i is where the i-th DLL name starts.
    std::vector<std::size_t> importNames;
    std::size_t exportDirectory = 0;
    std::size_t exportNameTable = 0;
    std::size_t sectionData = 0;       // file offset of the section's raw data
    std::uint32_t sectionAddress = 0;  // its address in the loaded image
    std::size_t sectionSize = 0;

    // PE fields are little-endian: 0x8664 is stored as 64 86. Both put functions overwrite
    // existing bytes and do not grow the vector, so the whole field must lie inside it.
    void put16(std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<std::uint8_t>(value);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void put32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    // Valid for offsets inside the section. With the default request the first import name is at
    // file offset 0x23C, which gives 0x1000 + 0x3C = 0x103C.
    std::uint32_t addressOf(std::size_t fileOffset) const {
        return sectionAddress + static_cast<std::uint32_t>(fileOffset - sectionData);
    }
    // The data directory entry `index` (0 exports, 1 imports).
    std::size_t directory(int index) const { return optionalHeader + (pe32Plus ? 112 : 96) + 8 * index; }
    // Selects where the data directories begin in the optional header. It must agree with the
    // format written to the bytes, so buildPe copies it from the request before asking for any
    // directory.
    bool pe32Plus = true;
};

inline PeBytes buildPe(const ImageRequest& request) {
    PeBytes pe;
    pe.pe32Plus = request.pe32Plus;
    // Fixed fields plus 16 directory entries of 8 bytes: 112 + 128 = 240, or 96 + 128 = 224.
    const std::size_t optionalSize = request.pe32Plus ? 240 : 224;
    pe.ntHeaders = 0x40;
    pe.optionalHeader = pe.ntHeaders + 24;
    pe.sectionTable = pe.optionalHeader + optionalSize;
    pe.sectionTableEnd = pe.sectionTable + 40;
    // The headers must end before this offset. In the larger format the section table ends at
    // 0x170, which leaves room below 0x200.
    pe.sectionData = 0x200;
    pe.sectionAddress = 0x1000;

    // Section contents first, then the headers that point into it.
    std::vector<std::uint8_t> data;
    // Returns where the text starts within the section, not within the file, and adds the
    // terminating zero that names in a PE file need.
    const auto append = [&](const std::string& text) {
        const std::size_t at = data.size();
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        return at;
    };
    const std::size_t descriptors = 0;
    // One descriptor of 20 bytes per DLL plus an all-zero one that ends the list; two imports take
    // 60 bytes. Without imports there is no table at all.
    data.resize(request.imports.empty() ? 0 : (request.imports.size() + 1) * 20);
    std::vector<std::size_t> importNames;
    for (const std::string& name : request.imports) importNames.push_back(append(name));
    std::size_t exportDirectory = 0;
    std::size_t exportTable = 0;
    std::vector<std::size_t> exportNames;
    if (!request.exports.empty()) {
        exportDirectory = data.size();
        data.resize(data.size() + 40);
        exportTable = data.size();
        // One 4-byte slot per name, filled in once the names' positions are known. The names keep
        // the order of the request.
        data.resize(data.size() + 4 * request.exports.size());
        for (const std::string& name : request.exports) exportNames.push_back(append(name));
    }
    data.resize(data.size() + request.extraSectionBytes);
    // Rounds up to a multiple of 0x200: the default contents of 84 bytes become 512, while an
    // empty section stays at 0.
    pe.sectionSize = (data.size() + 0x1FF) & ~std::size_t{0x1FF};
    data.resize(pe.sectionSize);

    // The header area starts out as zeros, so each field not written below reads as 0.
    pe.bytes.assign(pe.sectionData, 0);
    pe.bytes.insert(pe.bytes.end(), data.begin(), data.end());
    pe.bytes[0] = 'M';
    pe.bytes[1] = 'Z';
    pe.put32(0x3C, static_cast<std::uint32_t>(pe.ntHeaders));
    pe.bytes[pe.ntHeaders] = 'P';
    pe.bytes[pe.ntHeaders + 1] = 'E';
    pe.put16(pe.ntHeaders + 4, request.machine);
    pe.put16(pe.ntHeaders + 6, 1);
    pe.put16(pe.ntHeaders + 20, static_cast<std::uint16_t>(optionalSize));
    pe.put16(pe.ntHeaders + 22, request.characteristics);
    pe.put16(pe.optionalHeader, request.pe32Plus ? 0x20B : 0x10B);
    pe.put32(pe.optionalHeader + 60, 0x200);  // SizeOfHeaders
    pe.put16(pe.optionalHeader + 68, 3);      // console subsystem
    pe.put32(pe.optionalHeader + (request.pe32Plus ? 108 : 92), 16);
    // The size in memory and the size in the file are equal, so one constant difference maps the
    // whole section between addresses and file offsets.
    pe.put32(pe.sectionTable + 8, static_cast<std::uint32_t>(pe.sectionSize));
    pe.put32(pe.sectionTable + 12, pe.sectionAddress);
    pe.put32(pe.sectionTable + 16, static_cast<std::uint32_t>(pe.sectionSize));
    pe.put32(pe.sectionTable + 20, static_cast<std::uint32_t>(pe.sectionData));

    const auto fileOffset = [&](std::size_t inData) { return pe.sectionData + inData; };
    if (!request.imports.empty()) {
        pe.importDescriptors = fileOffset(descriptors);
        pe.put32(pe.directory(1), pe.addressOf(pe.importDescriptors));
        pe.put32(pe.directory(1) + 4, static_cast<std::uint32_t>((request.imports.size() + 1) * 20));
        for (std::size_t i = 0; i < importNames.size(); ++i) {
            pe.importNames.push_back(fileOffset(importNames[i]));
            pe.put32(pe.importDescriptors + 20 * i + 12, pe.addressOf(fileOffset(importNames[i])));
            // The address table field reuses the name's address; no table of imported functions is
            // built.
            pe.put32(pe.importDescriptors + 20 * i + 16, pe.addressOf(fileOffset(importNames[i])));
        }
    }
    if (!request.exports.empty()) {
        pe.exportDirectory = fileOffset(exportDirectory);
        pe.exportNameTable = fileOffset(exportTable);
        pe.put32(pe.directory(0), pe.addressOf(pe.exportDirectory));
        pe.put32(pe.directory(0) + 4, 40);
        // The counts of functions and of names are both set, but only the name table gets an
        // address; the function and ordinal tables keep address 0.
        pe.put32(pe.exportDirectory + 20, static_cast<std::uint32_t>(request.exports.size()));
        pe.put32(pe.exportDirectory + 24, static_cast<std::uint32_t>(request.exports.size()));
        pe.put32(pe.exportDirectory + 32, pe.addressOf(pe.exportNameTable));
        for (std::size_t i = 0; i < exportNames.size(); ++i) {
            pe.put32(pe.exportNameTable + 4 * i, pe.addressOf(fileOffset(exportNames[i])));
        }
    }
    return pe;
}

}  // namespace camsub::doctor::test
