#pragma once

#include <string>
#include <string_view>

namespace camsub::winapi {

// The logic's UTF-16 as Win32's wchar_t, zero-terminated for the API.
inline std::wstring toWide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::u16string fromWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace camsub::winapi
