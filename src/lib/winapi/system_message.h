#pragma once

// The system's own text for an error code, as FormatMessageW gives it.

#include <windows.h>

#include <string>

namespace camsub::winapi {

// Without the line end it comes with, inserts ("%1") left as they are; empty
// when the system has no text for `error`.
inline std::wstring systemMessage(DWORD error) {
    wchar_t* message = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length == 0) return {};
    std::wstring text(message, length);
    ::LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text;
}

}  // namespace camsub::winapi
