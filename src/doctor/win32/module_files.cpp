/*
 * Answers what the closure walk asks about DLLs on this machine. Reading a module and judging an
 * API set are handed on; a side-by-side lookup lists the matching folders of the WinSxS store and
 * takes the first, in the order storeFoldersOf gives, that holds the file. The KnownDLLs are read
 * separately from the registry and reach the walk through its loader rule. In both lookups a
 * failure comes back as an empty result.
 */
#include "doctor/win32/module_files.h"

#include <windows.h>

#include <map>
#include <memory>
#include <type_traits>

#include "doctor/side_by_side.h"
#include "doctor/win32/examined_file.h"
#include "doctor/win32/search_rule.h"
#include "pe/dll_names.h"
#include "text/utf8.h"
#include "winapi/system_function.h"
#include "winapi/wide_text.h"
#include "winapi/paths.h"

namespace camsub::doctor::win32 {

pe::PeReadResult SystemModuleFiles::read(const std::u16string& path) { return examineFile(winapi::toWide(path)).pe; }

DllPlace SystemModuleFiles::apiSet(std::string_view dll) { return askSystemForApiSet(dll); }

std::u16string SystemModuleFiles::sideBySide(const pe::AssemblyIdentity& assembly, std::string_view dll,
                                             std::uint16_t machine) {
    // Only looked at, never changed: the folder names, then the one file.
    const std::string prefix = storeFolderPrefix(assembly, machine);
    if (prefix.empty()) return {};
    wchar_t windows[MAX_PATH + 1] = {};
    // The length returned leaves out the terminator; when the buffer is too small it is the size
    // needed instead, so a result above MAX_PATH means that there is no path to use.
    const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return {};
    const std::wstring store = winapi::join(std::wstring(windows, length), L"WinSxS");
    // The prefix holds only letters, digits and ".-_": no wildcard and no separator.
    const std::wstring pattern = winapi::join(store, winapi::toWide(pe::widenBytes(prefix)) + L"*");
    WIN32_FIND_DATAW found{};
    const winapi::ScopedFindHandle search(
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchLimitToDirectories, nullptr, 0));
    if (!search.valid()) return {};
    std::vector<std::string> folders;
    // storeFoldersOf works on UTF-8 names; this map leads each of them back to the exact UTF-16
    // name on disk.
    std::map<std::string, std::wstring> wideNames;
    // More versions of one assembly than any store holds is not walked further.
    constexpr std::size_t kMaxVersions = 1024;
    // FindFirstFileExW has already delivered an entry, so the body runs once before FindNextFileW
    // is asked for more.
    do {
        // The limit to directories is only advice to the file system, so plain files can still
        // turn up and are dropped here.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            folders.push_back(encodeUtf8(winapi::fromWide(found.cFileName)));
            wideNames.emplace(folders.back(), found.cFileName);
        }
    } while (folders.size() < kMaxVersions && ::FindNextFileW(search.get(), &found));
    // The names that come back must be among those passed in: wideNames would answer a strange one
    // with an empty string.
    for (const std::string& folder : storeFoldersOf(assembly, machine, folders)) {
        const std::wstring path =
            winapi::join(winapi::join(store, wideNames[folder]), winapi::toWide(pe::widenBytes(dll)));
        if (winapi::isFile(path)) return winapi::fromWide(path);
    }
    return {};
}

std::vector<std::string> knownDlls() {
    // Bound at run time like the other system services the doctor asks.
    const winapi::ScopedModule advapi32 = winapi::loadSystemLibrary(L"advapi32.dll");
    const auto openKey = CAMSUB_SYSTEM_FUNCTION(advapi32.get(), RegOpenKeyExW);
    const auto enumValue = CAMSUB_SYSTEM_FUNCTION(advapi32.get(), RegEnumValueW);
    const auto closeKey = CAMSUB_SYSTEM_FUNCTION(advapi32.get(), RegCloseKey);
    if (openKey == nullptr || enumValue == nullptr || closeKey == nullptr) return {};
    HKEY opened = nullptr;
    if (openKey(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs", 0, KEY_READ,
                &opened) != ERROR_SUCCESS) {
        return {};
    }
    // closeKey points into advapi32, so the key is declared after the module: destruction runs in
    // reverse, and the key is closed while the library is still loaded.
    const std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(closeKey)> key(opened, closeKey);

    std::vector<std::string> names;
    // Each value of type text names a file; the others (the folder) do not.
    constexpr DWORD kMaxValues = 1024;
    for (DWORD index = 0; index < kMaxValues; ++index) {
        // The call overwrites both sizes with what it wrote, so they are set afresh for each
        // value; the name is counted in characters, the data in bytes.
        wchar_t valueName[256];
        DWORD valueNameLength = static_cast<DWORD>(std::size(valueName));
        wchar_t data[MAX_PATH + 1] = {};
        DWORD dataSize = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        const LSTATUS status = enumValue(key.get(), index, valueName, &valueNameLength, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &dataSize);
        if (status == ERROR_NO_MORE_ITEMS) break;
        // A value too long for the buffers fails with ERROR_MORE_DATA and is passed over, so that
        // it does not hide the values after it.
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;
        // Registry text may be stored with or without a terminator, and dataSize counts one that
        // is there: "ole32.dll" with it is 20 bytes, so 10 units, of which the loop below leaves
        // 9.
        std::wstring_view name(data, dataSize / sizeof(wchar_t));
        while (!name.empty() && name.back() == L'\0') name.remove_suffix(1);
        if (!name.empty()) names.push_back(encodeUtf8(winapi::fromWide(name)));
    }
    return names;
}

}  // namespace camsub::doctor::win32
