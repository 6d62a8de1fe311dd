#pragma once

// Texts upcased as the system compares file names: unit by unit, by the
// invariant locale's uppercase, beyond ASCII too.

#include <windows.h>

#include <optional>
#include <string>

namespace camsub::winapi {

// `text` upcased; none where the system does not say.
inline std::optional<std::wstring> upcasedAsNames(std::wstring text) {
    if (text.empty()) return text;
    // Case mapping alone may work in place.
    const int size = static_cast<int>(text.size());
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), size, text.data(), size, nullptr, nullptr,
                        0) != size) {
        return std::nullopt;
    }
    return text;
}

}  // namespace camsub::winapi
