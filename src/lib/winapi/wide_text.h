#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace camsub::winapi {

// The logic's UTF-16 as Win32's wchar_t, zero-terminated for the API.
inline std::wstring toWide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::u16string fromWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// A Win32 text (a path, a system message) for a report in UTF-8.
inline std::string toUtf8(std::wstring_view text) { return encodeUtf8(fromWide(text)); }

}  // namespace camsub::winapi
