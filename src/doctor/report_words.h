#pragma once

// The words both reports use, so the table and the JSON never disagree.

#include <cstdint>
#include <string>
#include <string_view>

#include "doctor/diagnosis.h"
#include "text/decimal.h"

namespace camsub::doctor {

std::u16string_view commandTitle(int command);
// "folder", "system folder", "known DLL", "API set", "unknown API set", "unverified API set",
// "side-by-side store", "unverified side-by-side", "missing".
std::u16string_view placeName(DllPlace place);
// "note", "warning", "stop".
std::u16string_view severityName(Severity severity);
// "not requested", "loaded", "failed", "skipped".
std::u16string_view loadCheckName(LoadCheck check);

}  // namespace camsub::doctor
