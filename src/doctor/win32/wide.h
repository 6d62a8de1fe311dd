#pragma once

// UTF-16 as the logic holds it and as Win32 takes it: the same units.

#include <string>
#include <string_view>

namespace camsub::doctor::win32 {

inline std::wstring toWide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string fromWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace camsub::doctor::win32
