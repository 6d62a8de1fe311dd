#include "support/win32/private_names.h"

#include <windows.h>

#include "winapi/paths.h"
#include "winapi/system_function.h"
#include "winapi/upcase.h"
#include "winapi/wide_text.h"

namespace camsub::support::win32 {
namespace {

std::u16string environment(const wchar_t* name) { return winapi::fromWide(winapi::environmentVariable(name)); }

// The user's and the computer's names as the system gives them, which an
// environment changed by a script could leave out.
std::u16string userName() {
    const winapi::ScopedModule advapi32 = winapi::loadSystemLibrary(L"advapi32.dll");
    const auto getUserName = CAMSUB_SYSTEM_FUNCTION(advapi32.get(), GetUserNameW);
    wchar_t name[257];
    DWORD size = static_cast<DWORD>(std::size(name));
    // GetUserNameW counts the terminating null: "anna" is reported as 5, so 4 units are taken.
    if (getUserName != nullptr && getUserName(name, &size) && size > 0) return winapi::fromWide({name, size - 1});
    return environment(L"USERNAME");
}

std::u16string computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = static_cast<DWORD>(std::size(name));
    // GetComputerNameW leaves the null out of its count on success, so here `size` is used as it
    // is.
    return ::GetComputerNameW(name, &size) ? winapi::fromWide({name, size}) : environment(L"COMPUTERNAME");
}

// The profile folder's 8.3 form, which %TEMP% often carries (C:\Users\JONATH~1\...).
std::u16string shortForm(const std::u16string& folder) {
    if (folder.empty()) return {};
    const std::wstring wide = winapi::toWide(folder);
    return winapi::fromWide(winapi::growingText(
        [&](wchar_t* buffer, DWORD size) { return ::GetShortPathNameW(wide.c_str(), buffer, size); }));
}

// How the system upcases every UTF-16 unit, as it compares names; empty when
// it does not say, and ASCII letters are then upcased alone.
UpcaseTable upcaseTable() {
    std::wstring units(65536, L'\0');
    for (std::size_t unit = 0; unit < units.size(); ++unit) units[unit] = static_cast<wchar_t>(unit);
    const std::optional<std::wstring> upcased = winapi::upcasedAsNames(std::move(units));
    if (!upcased) return {};
    return UpcaseTable(upcased->begin(), upcased->end());
}

std::optional<std::string> inCodePage(UINT codePage, std::u16string_view text) {
    const std::wstring wide = winapi::toWide(text);
    if (wide.empty()) return std::string();
    // A character the code page has no bytes for is not written at all: a
    // look-alike the system would put in its place is not the name.
    const DWORD flags = codePage == CP_UTF7 || codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL replaced = FALSE;
    BOOL* const told = flags == 0 ? nullptr : &replaced;
    const int size =
        ::WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, told);
    if (size <= 0 || replaced) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr,
                          told);
    if (replaced) return std::nullopt;
    return bytes;
}

CodePage codePage(const char* kind, UINT number, const UpcaseTable& upcase) {
    CodePage page;
    page.title = std::string(kind) + " (" + std::to_string(number) + ")";
    page.encode = [number](std::u16string_view text) { return inCodePage(number, text); };
    for (int byte = 0; byte < 256; ++byte) {
        page.upcase[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(byte);
        const char in = static_cast<char>(byte);
        wchar_t unit = 0;
        if (::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &in, 1, &unit, 1) != 1) continue;
        const char16_t upcased = upcase.empty() ? static_cast<char16_t>(unit) : upcase[unit];
        const std::optional<std::string> back = inCodePage(number, std::u16string_view(&upcased, 1));
        if (back && back->size() == 1)
            page.upcase[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>((*back)[0]);
    }
    return page;
}

}  // namespace

PrivateNames privateNames() {
    PrivateNames names;
    names.profileFolder = environment(L"USERPROFILE");
    names.profileFolderShort = shortForm(names.profileFolder);
    names.user = userName();
    names.computer = computerName();
    names.domain = environment(L"USERDOMAIN");
    names.upcase = upcaseTable();
    // The 8-bit code pages the camera library's texts and the system's own
    // are written in; one that is UTF-8 is looked through as UTF-8 already.
    const UINT ansi = ::GetACP();
    const UINT oem = ::GetOEMCP();
    if (ansi != CP_UTF8) names.codePages.push_back(codePage("ANSI", ansi, names.upcase));
    if (oem != CP_UTF8 && oem != ansi) names.codePages.push_back(codePage("OEM", oem, names.upcase));
    return names;
}

}  // namespace camsub::support::win32
