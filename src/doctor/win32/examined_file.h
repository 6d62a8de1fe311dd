#pragma once

#include <string>

#include "doctor/installation_facts.h"

namespace camsub::doctor::win32 {

// Reads what the PE reader finds in the file at `path`; the defect Missing
// when there is no such file.
ExaminedFile examineFile(const std::wstring& path);

}  // namespace camsub::doctor::win32
