#pragma once

// The recorder's output file.

#include <string>
#include <string_view>

namespace camsub::record::win32 {

// Writes `contents` to a new file at `path`, or over an existing one when
// `replace`; empty on success, else why not.
std::string writeFile(const std::wstring& path, std::string_view contents, bool replace);

}  // namespace camsub::record::win32
