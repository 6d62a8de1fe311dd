#pragma once

// The bundle's file: a new name in the folder given, written under a
// temporary name and renamed once whole, never over an existing file.

#include <cstdint>
#include <span>
#include <string>

#include "support/bundle_name.h"

namespace camsub::support::win32 {

// Whether a new file can be made in `folder`, asked before anything is
// collected; empty when it can, else the reason.
std::string checkWritableFolder(const std::wstring& folder);

struct WrittenBundle {
    std::wstring path;  // when written
    std::string error;  // else why; no file of it is left
};

WrittenBundle writeBundle(const std::wstring& folder, const LocalTime& madeAt, std::span<const std::uint8_t> bytes);

}  // namespace camsub::support::win32
