#include "absent_exports.h"

#include <cstring>

namespace camlib {
namespace {

// Makes [address, address + size) writable until it goes.
class WritableSpan {
public:
    WritableSpan(void* address, SIZE_T size) : address_(address), size_(size) {
        ok_ = ::VirtualProtect(address_, size_, PAGE_READWRITE, &previous_) != 0;
    }
    ~WritableSpan() {
        DWORD ignored = 0;
        if (ok_) ::VirtualProtect(address_, size_, previous_, &ignored);
    }
    WritableSpan(const WritableSpan&) = delete;
    WritableSpan& operator=(const WritableSpan&) = delete;
    bool ok() const { return ok_; }

private:
    void* address_;
    SIZE_T size_;
    DWORD previous_ = 0;
    bool ok_ = false;
};

}  // namespace

bool removeExportNames(HMODULE self, const std::set<std::string>& names) {
    if (names.empty()) return true;
    auto* base = reinterpret_cast<unsigned char*>(self);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0) return true;
    // The directory, its name table and its ordinal table lie inside the export section.
    const WritableSpan writable(base + directory.VirtualAddress, directory.Size);
    if (!writable.ok()) return false;
    auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    auto* nameTable = reinterpret_cast<DWORD*>(base + exports->AddressOfNames);
    auto* ordinalTable = reinterpret_cast<WORD*>(base + exports->AddressOfNameOrdinals);
    // Kept entries move down in order, so the table stays sorted for the
    // loader's binary search.
    DWORD kept = 0;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const char* name = reinterpret_cast<const char*>(base + nameTable[i]);
        if (names.count(name) != 0) continue;
        nameTable[kept] = nameTable[i];
        ordinalTable[kept] = ordinalTable[i];
        ++kept;
    }
    exports->NumberOfNames = kept;
    return true;
}

}  // namespace camlib
