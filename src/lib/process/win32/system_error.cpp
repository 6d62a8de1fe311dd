#include "process/win32/system_error.h"

#include <string_view>

#include "text/utf8.h"
#include "winapi/wide_text.h"

namespace camsub::process {

std::string systemErrorText(DWORD error) {
    std::string text = "system error " + std::to_string(error);
    wchar_t* message = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length == 0) return text;
    std::wstring_view words(message, length);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) {
        words.remove_suffix(1);
    }
    text += ": " + encodeUtf8(winapi::fromWide(words));
    ::LocalFree(message);
    return text;
}

}  // namespace camsub::process
