/*
 * Loads version.dll, binds three of its functions at run time, copies a file's version block into
 * a buffer and queries that buffer for the numeric version and then for three strings. The strings
 * come last because the first translation found in the block forms part of their query path. A
 * failed step returns what has been filled so far, so a file version can come without strings.
 * Query results point into the buffer, so the text is copied out while the buffer lives.
 */
#include "pe/win32/version_resource.h"

#include <windows.h>

#include <vector>

#include "winapi/system_function.h"
#include "winapi/wide_text.h"

namespace camsub::pe::win32 {
namespace {

std::u16string fixedVersion(decltype(&::VerQueryValueW) query, void* data) {
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!query(data, L"\\", &fixed, &fixedSize) || fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO)) {
        return {};
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    const DWORD parts[] = {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                           LOWORD(info->dwFileVersionLS)};
    std::wstring text;
    for (DWORD part : parts) {
        if (!text.empty()) text += L'.';
        text += std::to_wstring(part);
    }
    return winapi::fromWide(text);
}

// "040904b0": a language and a code page, as the string tables are named.
std::wstring translationName(WORD language, WORD codePage) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    const DWORD both = (DWORD{language} << 16) | codePage;
    std::wstring name(8, L'0');
    // Takes four bits at a time from the top: language 0x0409 and code page 0x04B0 make
    // 0x040904B0, shifted by 28 for the first digit and by 0 for the last.
    for (std::size_t i = 0; i < name.size(); ++i) name[i] = kDigits[(both >> (28 - 4 * i)) & 0xF];
    return name;
}

// The value of `key` in the string table of `translation` ("040904b0"); empty without one.
std::u16string stringValue(decltype(&::VerQueryValueW) query, void* data, const std::wstring& translation,
                           const wchar_t* key) {
    const std::wstring path = L"\\StringFileInfo\\" + translation + L"\\" + key;
    void* value = nullptr;
    UINT length = 0;
    if (!query(data, path.c_str(), &value, &length) || value == nullptr || length == 0) return {};
    // The length counts characters, the terminator mostly included.
    const std::wstring_view text(static_cast<const wchar_t*>(value), length);
    // Cuts at the first terminator; without one, find gives npos and substr keeps the whole
    // length.
    return winapi::fromWide(text.substr(0, text.find(L'\0')));
}

}  // namespace

VersionResource readVersionResource(const std::wstring& path) {
    VersionResource resource;
    // Must stay loaded until the last query, since the three pointers below lead into it.
    const winapi::ScopedModule version = winapi::loadSystemLibrary(L"version.dll");
    const auto sizeOf = CAMSUB_SYSTEM_FUNCTION(version.get(), GetFileVersionInfoSizeW);
    const auto read = CAMSUB_SYSTEM_FUNCTION(version.get(), GetFileVersionInfoW);
    const auto query = CAMSUB_SYSTEM_FUNCTION(version.get(), VerQueryValueW);
    if (sizeOf == nullptr || read == nullptr || query == nullptr) return resource;
    DWORD ignored = 0;
    const DWORD size = sizeOf(path.c_str(), &ignored);
    if (size == 0) return resource;
    std::vector<unsigned char> data(size);
    if (!read(path.c_str(), 0, size, data.data())) return resource;
    resource.fileVersion = fixedVersion(query, data.data());

    // The first translation: a language and a code page, each 16 bits.
    void* translations = nullptr;
    UINT translationsSize = 0;
    // One pair of 16-bit words, four bytes, must be present before first[0] and first[1] are read.
    if (!query(data.data(), L"\\VarFileInfo\\Translation", &translations, &translationsSize) ||
        translations == nullptr || translationsSize < 2 * sizeof(WORD)) {
        return resource;
    }
    const auto* first = static_cast<const WORD*>(translations);
    const std::wstring translation = translationName(first[0], first[1]);
    resource.productName = stringValue(query, data.data(), translation, L"ProductName");
    resource.companyName = stringValue(query, data.data(), translation, L"CompanyName");
    resource.fileDescription = stringValue(query, data.data(), translation, L"FileDescription");
    return resource;
}

}  // namespace camsub::pe::win32
