#include "doctor/win32/search_rule.h"

#include <windows.h>
#include <winternl.h>

#include "pe/dll_names.h"
#include "winapi/library_search.h"
#include "winapi/system_function.h"
#include "winapi/wide_text.h"
#include "winapi/paths.h"

namespace camsub::doctor::win32 {
namespace {

constexpr DWORD kApplicationFolderFlags = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
constexpr DWORD kSystemFolderFlags = LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
// The folders AddDllDirectory adds: the subprogram adds none, so they add nothing here.
constexpr DWORD kUserFolderFlags = LOAD_LIBRARY_SEARCH_USER_DIRS;
static_assert((winapi::kCameraLibrarySearchFlags &
               ~(kApplicationFolderFlags | kSystemFolderFlags | kUserFolderFlags)) == 0,
              "the doctor follows only the search folders it knows; teach it the new ones");

// GetSystemDirectoryW and its siblings share one shape, calling convention included.
std::wstring systemText(decltype(&::GetSystemDirectoryW) get) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT length = get(buffer, MAX_PATH + 1);
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(buffer, length);
}

// No import library or header declares it. It is documented as returning
// BOOL, and returns an NTSTATUS on other systems, where 0 means success: its
// result says nothing certain, so only an answer it wrote into `present` counts.
using ApiSetQueryApiSetPresenceFunction = LONG(WINAPI*)(PCUNICODE_STRING, PBOOLEAN);

}  // namespace

DllPlace askSystemForApiSet(std::string_view dll) {
    const winapi::ScopedModule ntdll = winapi::loadSystemLibrary(L"ntdll.dll");
    const auto query =
        winapi::systemFunction<ApiSetQueryApiSetPresenceFunction>(ntdll.get(), "ApiSetQueryApiSetPresence");
    if (query == nullptr) return DllPlace::ApiSetUnverified;
    // The contract's name, without the file extension (in any case).
    const std::string_view contract = dll.size() > 4 && pe::equalIgnoringAsciiCase(dll.substr(dll.size() - 4), ".dll")
                                          ? dll.substr(0, dll.size() - 4)
                                          : dll;
    std::wstring wide = winapi::toWide(pe::widenBytes(contract));
    UNICODE_STRING text{};
    text.Buffer = wide.data();
    text.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    constexpr BOOLEAN kNoAnswer = 0xFF;
    BOOLEAN present = kNoAnswer;
    query(&text, &present);
    if (present == kNoAnswer) return DllPlace::ApiSetUnverified;
    return present ? DllPlace::ApiSet : DllPlace::ApiSetUnknown;
}

std::uint16_t doctorMachine() {
#if defined(__x86_64__) || defined(_M_X64)
    return IMAGE_FILE_MACHINE_AMD64;
#elif defined(__i386__) || defined(_M_IX86)
    return IMAGE_FILE_MACHINE_I386;
#elif defined(__aarch64__) || defined(_M_ARM64)
    return IMAGE_FILE_MACHINE_ARM64;
#else
#error "camsub-doctor: unknown target architecture"
#endif
}

std::wstring systemFolderFor(std::uint16_t machine) {
    const bool doctorIs64 = doctorMachine() == IMAGE_FILE_MACHINE_AMD64 || doctorMachine() == IMAGE_FILE_MACHINE_ARM64;
    if (machine == IMAGE_FILE_MACHINE_I386 && doctorIs64) {
        const std::wstring wow64 = systemText(::GetSystemWow64DirectoryW);
        if (!wow64.empty()) return wow64;
    }
    if (machine == IMAGE_FILE_MACHINE_AMD64 && !doctorIs64) {
        // A 32-bit process sees the 64-bit system folder only under this alias.
        const std::wstring windows = systemText(::GetSystemWindowsDirectoryW);
        if (!windows.empty() && winapi::isFolder(winapi::join(windows, L"Sysnative")))
            return winapi::join(windows, L"Sysnative");
    }
    return systemText(::GetSystemDirectoryW);
}

DllPlace SearchRule::find(const std::wstring& file, std::wstring* foundAt) const {
    for (const auto& [searched, place] :
         {std::pair{&folder, DllPlace::Folder}, std::pair{&systemFolder, DllPlace::SystemFolder}}) {
        if (searched->empty()) continue;
        const std::wstring path = winapi::join(*searched, file);
        if (winapi::isFile(path)) {
            if (foundAt != nullptr) *foundAt = path;
            return place;
        }
    }
    return DllPlace::Missing;
}

SearchRule subprogramSearchRule(const std::wstring& folder, std::uint16_t machine) {
    SearchRule rule;
    if ((winapi::kCameraLibrarySearchFlags & kApplicationFolderFlags) != 0) rule.folder = folder;
    if ((winapi::kCameraLibrarySearchFlags & kSystemFolderFlags) != 0) rule.systemFolder = systemFolderFor(machine);
    return rule;
}

}  // namespace camsub::doctor::win32
