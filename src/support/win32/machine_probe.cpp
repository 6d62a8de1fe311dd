/*
 * Gathers the Windows version, architecture, code pages and locales, then describes the program's
 * files and the DLLs beside them. gatherMachineFacts fills one MachineFacts from top to bottom.
 * readModule reads a single file and hands back both its facts and the names it imports;
 * addFolderDlls uses those names as a work list, reading further files until no new one turns up
 * in the folder or its limit is reached. A fact that cannot be had stays empty, or leaves an error
 * text in its module's entry, and the gathering goes on.
 */
#include "support/win32/machine_probe.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "orvizil/camsub_block.h"
#include "orvizil/camsub_camera_library.h"
#include "pe/dll_names.h"
#include "pe/pe_image.h"
#include "pe/win32/file_byte_source.h"
#include "pe/win32/version_resource.h"
#include "process/win32/system_error.h"
#include "support/win32/file_hash.h"
#include "text/utf8_decode.h"
#include "winapi/paths.h"
#include "winapi/system_function.h"
#include "winapi/wide_text.h"

namespace camsub::support::win32 {
namespace {

// More DLLs of its own than any camera library brings; the walk stops there.
constexpr std::size_t kMaxFolderDlls = 256;
constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Declared by no header of the toolchain; documented, in ntdll since Windows 2000.
using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

// Text that is not valid UTF-8 gives an empty string.
std::u16string errorText(DWORD error) { return decodeUtf8(process::systemErrorText(error)).value_or(u""); }

std::u16string number(unsigned long value) { return winapi::fromWide(std::to_wstring(value)); }

// Unshimmed: GetVersionExW answers with the version the program's manifest names.
std::u16string windowsVersion() {
    const winapi::ScopedModule ntdll = winapi::loadSystemLibrary(L"ntdll.dll");
    const auto getVersion = winapi::systemFunction<RtlGetVersionFunction>(ntdll.get(), "RtlGetVersion");
    OSVERSIONINFOW version{};
    // The structure's size must be set before the call, which tells from it which form of the
    // structure it was given.
    version.dwOSVersionInfoSize = sizeof version;
    // Zero is STATUS_SUCCESS; a missing function or another status leaves the version empty.
    // Otherwise the three numbers are joined, as in "10.0.19045".
    if (getVersion == nullptr || getVersion(&version) != 0) return {};
    return number(version.dwMajorVersion) + u"." + number(version.dwMinorVersion) + u"." +
           number(version.dwBuildNumber);
}

// Asks for the size first, then for the text. A value that is missing or not a REG_SZ gives an
// empty string, which is how a system without a display version is passed over.
std::u16string currentVersionText(decltype(&::RegGetValueW) get, const wchar_t* value) {
    // The 64-bit view also from a 32-bit process; ignored on a 32-bit system.
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
    DWORD bytes = 0;
    if (get(HKEY_LOCAL_MACHINE, kCurrentVersionKey, value, kFlags, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
        return {};
    }
    // The size is in bytes and counts the terminator: "22H2" reports 10, so the buffer gets 6
    // units and the second call is offered 12 bytes. Should the value outgrow that between the
    // calls, the second one fails and the text is empty.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (get(HKEY_LOCAL_MACHINE, kCurrentVersionKey, value, kFlags, nullptr, text.data(), &bytes) != ERROR_SUCCESS) {
        return {};
    }
    // Taken as a C string, so the terminator and the spare unit do not end up in the text.
    return winapi::fromWide(text.c_str());
}

// "Windows 10 Pro 22H2": the product name and, where the system has one, its display version.
std::u16string windowsProductName() {
    const winapi::ScopedModule advapi32 = winapi::loadSystemLibrary(L"advapi32.dll");
    const auto get = CAMSUB_SYSTEM_FUNCTION(advapi32.get(), RegGetValueW);
    if (get == nullptr) return {};
    std::u16string name = currentVersionText(get, L"ProductName");
    const std::u16string display = currentVersionText(get, L"DisplayVersion");
    if (!name.empty() && !display.empty()) name += u" " + display;
    return name;
}

// Turns GetNativeSystemInfo's numbering into the PE machine numbers, so that both ways of finding
// the architecture name it through machineName.
std::uint16_t machineOfProcessor(WORD architecture) {
    switch (architecture) {
        case PROCESSOR_ARCHITECTURE_AMD64: return IMAGE_FILE_MACHINE_AMD64;
        case PROCESSOR_ARCHITECTURE_INTEL: return IMAGE_FILE_MACHINE_I386;
        case PROCESSOR_ARCHITECTURE_ARM64: return IMAGE_FILE_MACHINE_ARM64;
        case PROCESSOR_ARCHITECTURE_ARM: return IMAGE_FILE_MACHINE_ARMNT;
        default: return IMAGE_FILE_MACHINE_UNKNOWN;
    }
}

// "x64", "x86", "arm64", "arm": the reader's names, lowercase.
std::u16string machineName(std::uint16_t machine) {
    std::u16string name = pe::architectureName(machine);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit; });
    return name;
}

// The machine's own architecture (not the one this process is emulated as) and whether it runs under WOW64.
void architecture(MachineFacts& facts) {
    const winapi::ScopedModule kernel32 = winapi::loadSystemLibrary(L"kernel32.dll");
    const auto isWow64Process2 = CAMSUB_SYSTEM_FUNCTION(kernel32.get(), IsWow64Process2);
    USHORT process = IMAGE_FILE_MACHINE_UNKNOWN;
    USHORT native = IMAGE_FILE_MACHINE_UNKNOWN;
    // For an x86 process on ARM64 this gives process = I386 and native = ARM64, hence "arm64" and
    // wow64 true. A process that is not under WOW64 gets IMAGE_FILE_MACHINE_UNKNOWN as its own
    // machine.
    if (isWow64Process2 != nullptr && isWow64Process2(::GetCurrentProcess(), &process, &native)) {
        facts.machineArchitecture = machineName(native);
        facts.wow64 = process != IMAGE_FILE_MACHINE_UNKNOWN;
        return;
    }
    // Reached when IsWow64Process2 is absent or fails. If IsWow64Process fails as well, wow64 is
    // false.
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    facts.machineArchitecture = machineName(machineOfProcessor(info.wProcessorArchitecture));
    BOOL wow64 = FALSE;
    facts.wow64 = ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

std::u16string localeName(decltype(&::GetUserDefaultLocaleName) get) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = get(name, LOCALE_NAME_MAX_LENGTH);
    // The length counts the terminator: "en-US" returns 6 and 5 units are kept. Zero means failure
    // and gives an empty name.
    return length > 1 ? winapi::fromWide({name, static_cast<std::size_t>(length - 1)}) : std::u16string();
}

struct ReadModule {
    ModuleFacts facts;
    std::vector<std::string> dlls;  // what it imports and delay-imports, as named in the file
};

// Only a file that cannot be opened ends the reading early. One whose PE headers cannot be read
// still gets its size, hash and version texts, but brings no DLL names to follow.
ReadModule readModule(const std::wstring& path) {
    ReadModule read;
    read.facts.path = winapi::fromWide(path);
    pe::win32::FileByteSource source(path);
    if (!source.opened()) {
        read.facts.error = errorText(source.openError());
        return read;
    }
    read.facts.size = source.size();
    const pe::PeReadResult image = pe::readPeImage(source);
    if (image.headersRead()) {
        read.facts.signaturePresent = image.image.signaturePresent;
        for (const auto* dlls : {&image.image.imports, &image.image.delayImports}) {
            for (const pe::ImportedDll& dll : *dlls) read.dlls.push_back(dll.name);
        }
    }
    if (const std::optional<std::string> sha256 = sha256OfFile(path)) {
        read.facts.sha256 = *sha256;
    } else {
        // The error is taken right after the failed hash, before the version resource is read,
        // since later system calls may overwrite it.
        read.facts.error = errorText(::GetLastError());
    }
    pe::win32::VersionResource version = pe::win32::readVersionResource(path);
    read.facts.fileVersion = std::move(version.fileVersion);
    read.facts.productName = std::move(version.productName);
    read.facts.companyName = std::move(version.companyName);
    read.facts.fileDescription = std::move(version.fileDescription);
    return read;
}

// A name the loader looks up as a file of the folder: no API set, no path.
bool followed(std::string_view dll) {
    return !dll.empty() && !pe::isApiSetName(dll) && dll.find_first_of("\\/:") == std::string_view::npos;
}

// The DLLs of the library's closure that lie in `folder`, each once (names
// compare as the loader compares them), a cycle walked no further.
void addFolderDlls(const std::wstring& folder, std::vector<std::string> imports, MachineFacts& facts) {
    // Both files are already listed by gatherMachineFacts, so a DLL that imports one of them back
    // does not list it twice.
    std::vector<std::string> seen = {CAMSUB_CAMERA_LIBRARY_FILE(), CAMSUB_SUBPROGRAM_FILE()};
    std::deque<std::string> queue(imports.begin(), imports.end());
    std::size_t found = 0;
    // Names are taken from the front and new ones added at the back, so the library's direct
    // imports come before the imports of those. The limit counts files read, not names looked at.
    while (!queue.empty() && found < kMaxFolderDlls) {
        const std::string dll = std::move(queue.front());
        queue.pop_front();
        if (!followed(dll) || std::any_of(seen.begin(), seen.end(), [&](const std::string& name) {
                return pe::equalIgnoringAsciiCase(name, dll);
            })) {
            continue;
        }
        // Noted before the file is looked for, so a system DLL imported by many modules is checked
        // in the folder only once.
        seen.push_back(dll);
        const std::wstring path = winapi::join(folder, winapi::toWide(pe::widenBytes(dll)));
        // A name with no file here, such as a system DLL, is left out without an error, and its
        // own imports are not followed.
        if (!winapi::isFile(path)) continue;
        ReadModule read = readModule(path);
        facts.modules.push_back(std::move(read.facts));
        queue.insert(queue.end(), read.dlls.begin(), read.dlls.end());
        ++found;
    }
}

}  // namespace

MachineFacts gatherMachineFacts(const std::wstring& subprogramFolder) {
    MachineFacts facts;
    facts.windowsVersion = windowsVersion();
    facts.windowsProductName = windowsProductName();
    architecture(facts);
    facts.programBits = kProgramBits;
    facts.ansiCodePage = ::GetACP();
    facts.oemCodePage = ::GetOEMCP();
    facts.userLocale = localeName(::GetUserDefaultLocaleName);
    facts.systemLocale = localeName(::GetSystemDefaultLocaleName);

    // The subprogram's own imports are dropped here; only the camera library's are walked.
    facts.modules.push_back(readModule(winapi::join(subprogramFolder, CAMSUB_SUBPROGRAM_FILE(L))).facts);
    ReadModule library = readModule(winapi::join(subprogramFolder, CAMSUB_CAMERA_LIBRARY_FILE(L)));
    facts.modules.push_back(std::move(library.facts));
    // Runs last, so the modules keep their order: subprogram, camera library, then the DLLs found.
    addFolderDlls(subprogramFolder, std::move(library.dlls), facts);
    return facts;
}

}  // namespace camsub::support::win32
