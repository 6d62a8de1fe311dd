#pragma once

// Hand-built PE images for the reader's and the closure's tests: headers, one
// section holding the import and delay-import descriptors with their name
// tables, the export directory with its tables, and all names, and the file
// offsets of the fields a test corrupts. Layout numbers are written out here
// on purpose, independently of the reader.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace camsub::pe::test {

// A DLL an image imports, and the functions it imports from it: a name, or
// "#12" for ordinal 12.
struct DllRequest {
    DllRequest(const char* dll) : name(dll) {}
    DllRequest(std::string dll, std::vector<std::string> imported = {})
        : name(std::move(dll)), functions(std::move(imported)) {}
    std::string name;
    std::vector<std::string> functions;
};

// An export: a name, "#" for a function exported by ordinal alone, and
// "Name=OTHER.Function" for a forwarder. Ordinals count from 1 in order.
struct ImageRequest {
    std::uint16_t machine = 0x8664;
    bool pe32Plus = true;
    std::uint16_t characteristics = 0x2022;  // DLL, executable, large-address-aware
    std::vector<DllRequest> imports{"KERNEL32.dll", "msvcrt.dll"};
    std::vector<DllRequest> delayImports;
    std::vector<std::string> exports;
    std::uint32_t extraSectionBytes = 0;  // zero padding at the section's end
    // An embedded manifest: the RT_MANIFEST resource `manifestId`, when not empty.
    std::string manifest;
    std::uint32_t manifestId = 2;
};

struct PeBytes {
    std::vector<std::uint8_t> bytes;
    std::size_t ntHeaders = 0;  // "PE\0\0"
    std::size_t optionalHeader = 0;
    std::size_t sectionTable = 0;
    std::size_t sectionTableEnd = 0;
    std::size_t importDescriptors = 0;  // first descriptor
    std::vector<std::size_t> importNames;
    std::size_t delayDescriptors = 0;
    std::size_t exportDirectory = 0;
    std::size_t exportNameTable = 0;
    std::size_t resourceDirectory = 0;  // the root of the resource tree
    std::size_t manifestDataEntry = 0;  // address, size, code page, reserved
    std::size_t sectionData = 0;        // file offset of the section's raw data
    std::uint32_t sectionAddress = 0;   // its address in the loaded image
    std::size_t sectionSize = 0;

    void put16(std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<std::uint8_t>(value);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void put32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::uint32_t addressOf(std::size_t fileOffset) const {
        return sectionAddress + static_cast<std::uint32_t>(fileOffset - sectionData);
    }
    // The data directory entry `index` (0 exports, 1 imports, 2 resources, 4 security, 13 delay imports).
    std::size_t directory(int index) const { return optionalHeader + (pe32Plus ? 112 : 96) + 8 * index; }
    bool pe32Plus = true;
};

inline PeBytes buildPe(const ImageRequest& request) {
    PeBytes pe;
    pe.pe32Plus = request.pe32Plus;
    const std::size_t optionalSize = request.pe32Plus ? 240 : 224;
    const std::size_t thunk = request.pe32Plus ? 8 : 4;
    pe.ntHeaders = 0x40;
    pe.optionalHeader = pe.ntHeaders + 24;
    pe.sectionTable = pe.optionalHeader + optionalSize;
    pe.sectionTableEnd = pe.sectionTable + 40;
    pe.sectionData = 0x200;
    pe.sectionAddress = 0x1000;
    const auto address = [&](std::size_t inData) { return pe.sectionAddress + static_cast<std::uint32_t>(inData); };

    // Section contents first, then the headers that point into it.
    std::vector<std::uint8_t> data;
    const auto put = [&](std::size_t at, std::uint64_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    const auto append = [&](const std::string& text) {
        const std::size_t at = data.size();
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        return at;
    };
    // Descriptors of `size` bytes, name at +nameField, name table at +tableField.
    const auto descriptors = [&](const std::vector<DllRequest>& dlls, std::size_t size, std::size_t nameField,
                                 std::size_t tableField, std::vector<std::size_t>& names) {
        const std::size_t first = data.size();
        data.resize(data.size() + (dlls.size() + 1) * size);
        for (std::size_t d = 0; d < dlls.size(); ++d) {
            const std::size_t descriptor = first + d * size;
            names.push_back(append(dlls[d].name));
            put(descriptor + nameField, address(names.back()), 4);
            if (dlls[d].functions.empty()) continue;
            const std::size_t table = data.size();
            data.resize(data.size() + (dlls[d].functions.size() + 1) * thunk);
            put(descriptor + tableField, address(table), 4);
            for (std::size_t f = 0; f < dlls[d].functions.size(); ++f) {
                const std::string& function = dlls[d].functions[f];
                std::uint64_t entry = 0;
                if (function.front() == '#') {
                    entry = std::stoull(function.substr(1)) | (std::uint64_t{1} << (thunk * 8 - 1));
                } else {
                    data.resize(data.size() + 2);  // hint
                    entry = address(data.size() - 2);
                    append(function);
                }
                put(table + f * thunk, entry, thunk);
            }
        }
        return first;
    };
    std::vector<std::size_t> importNames;
    std::vector<std::size_t> delayNames;
    const std::size_t importDescriptors =
        request.imports.empty() ? 0 : descriptors(request.imports, 20, 12, 0, importNames);
    std::size_t delayDescriptors = 0;
    if (!request.delayImports.empty()) {
        delayDescriptors = descriptors(request.delayImports, 32, 4, 16, delayNames);
        for (std::size_t d = 0; d < request.delayImports.size(); ++d) put(delayDescriptors + 32 * d, 1, 4);
    }
    std::size_t exportDirectory = 0;
    std::size_t exportTable = 0;
    std::size_t exportEnd = 0;
    if (!request.exports.empty()) {
        const std::size_t count = request.exports.size();
        exportDirectory = data.size();
        data.resize(data.size() + 40 + 4 * count);
        const std::size_t functions = exportDirectory + 40;
        std::vector<std::pair<std::string, std::size_t>> named;
        std::vector<std::size_t> forwarders(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& entry = request.exports[i];
            const std::size_t equals = entry.find('=');
            if (equals != std::string::npos) forwarders[i] = append(entry.substr(equals + 1));
            if (entry != "#") named.emplace_back(entry.substr(0, equals), i);
        }
        std::sort(named.begin(), named.end());
        exportTable = data.size();
        data.resize(data.size() + 6 * named.size());
        const std::size_t ordinals = exportTable + 4 * named.size();
        for (std::size_t n = 0; n < named.size(); ++n) {
            put(exportTable + 4 * n, address(append(named[n].first)), 4);
            put(ordinals + 2 * n, named[n].second, 2);
        }
        exportEnd = data.size();
        // A function lying in the image: any address outside the export directory.
        for (std::size_t i = 0; i < count; ++i)
            put(functions + 4 * i, forwarders[i] ? address(forwarders[i]) : 0x100, 4);
        put(exportDirectory + 16, 1, 4);  // ordinal base
        put(exportDirectory + 20, count, 4);
        put(exportDirectory + 24, named.size(), 4);
        put(exportDirectory + 28, address(functions), 4);
        put(exportDirectory + 32, address(exportTable), 4);
        put(exportDirectory + 36, address(ordinals), 4);
    }
    // The resource tree of one manifest: type 24, its id, language 0x409, the data.
    std::size_t resources = 0;
    if (!request.manifest.empty()) {
        resources = data.size();
        data.resize(data.size() + 3 * 24 + 16);
        const std::uint32_t levels[] = {24, request.manifestId, 0x409};
        for (std::size_t level = 0; level < 3; ++level) {
            const std::size_t directory = resources + 24 * level;
            put(directory + 14, 1, 2);  // one id entry
            put(directory + 16, levels[level], 4);
            // The next directory (high bit set), else the data entry.
            put(directory + 20, level < 2 ? (0x80000000u | (24 * (level + 1))) : 3 * 24, 4);
        }
        const std::size_t dataEntry = resources + 3 * 24;
        put(dataEntry, address(data.size()), 4);
        put(dataEntry + 4, request.manifest.size(), 4);
        data.insert(data.end(), request.manifest.begin(), request.manifest.end());
    }
    data.resize(data.size() + request.extraSectionBytes);
    pe.sectionSize = (data.size() + 0x1FF) & ~std::size_t{0x1FF};
    data.resize(pe.sectionSize);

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
    pe.put32(pe.sectionTable + 8, static_cast<std::uint32_t>(pe.sectionSize));
    pe.put32(pe.sectionTable + 12, pe.sectionAddress);
    pe.put32(pe.sectionTable + 16, static_cast<std::uint32_t>(pe.sectionSize));
    pe.put32(pe.sectionTable + 20, static_cast<std::uint32_t>(pe.sectionData));

    const auto fileOffset = [&](std::size_t inData) { return pe.sectionData + inData; };
    if (!request.imports.empty()) {
        pe.importDescriptors = fileOffset(importDescriptors);
        pe.put32(pe.directory(1), pe.addressOf(pe.importDescriptors));
        pe.put32(pe.directory(1) + 4, static_cast<std::uint32_t>((request.imports.size() + 1) * 20));
        for (std::size_t name : importNames) pe.importNames.push_back(fileOffset(name));
    }
    if (!request.delayImports.empty()) {
        pe.delayDescriptors = fileOffset(delayDescriptors);
        pe.put32(pe.directory(13), pe.addressOf(pe.delayDescriptors));
        pe.put32(pe.directory(13) + 4, static_cast<std::uint32_t>((request.delayImports.size() + 1) * 32));
    }
    if (!request.manifest.empty()) {
        pe.resourceDirectory = fileOffset(resources);
        pe.manifestDataEntry = fileOffset(resources + 3 * 24);
        pe.put32(pe.directory(2), pe.addressOf(pe.resourceDirectory));
        pe.put32(pe.directory(2) + 4, static_cast<std::uint32_t>(3 * 24 + 16 + request.manifest.size()));
    }
    if (!request.exports.empty()) {
        pe.exportDirectory = fileOffset(exportDirectory);
        pe.exportNameTable = fileOffset(exportTable);
        pe.put32(pe.directory(0), pe.addressOf(pe.exportDirectory));
        pe.put32(pe.directory(0) + 4, static_cast<std::uint32_t>(exportEnd - exportDirectory));
    }
    return pe;
}

}  // namespace camsub::pe::test
