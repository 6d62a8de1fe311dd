#pragma once

// What a DLL's name alone says about how the system finds it.

#include <cstdint>
#include <string>
#include <string_view>

namespace camsub::pe {

// "api-..." and "ext-..." (any case) name API sets: the system's loader maps
// them to a DLL of its own through its API set schema; no file of that name
// is searched for.
bool isApiSetName(std::string_view dll);

// Names in images compare without regard to ASCII case, as the loader does.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
std::string lowerAscii(std::string_view text);

// The bytes of an image's DLL or export name as UTF-16, each byte one unit.
std::u16string widenBytes(std::string_view bytes);

// "x86", "x64", "ARM", "ARM64", or "machine 0x1234".
std::u16string architectureName(std::uint16_t machine);

}  // namespace camsub::pe
