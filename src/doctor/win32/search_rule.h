#pragma once

// Where orviZILCAMSub.exe looks for the camera library and for every DLL the
// library imports, derived from the flags it loads the library with
// (winapi/library_search.h), so that the two can never disagree.

#include <cstdint>
#include <string>
#include <vector>

#include "doctor/installation_facts.h"

namespace camsub::doctor::win32 {

// The architecture this doctor was built for.
std::uint16_t doctorMachine();

// The system folder a process of `machine` loads system DLLs from.
std::wstring systemFolderFor(std::uint16_t machine);

struct SearchRule {
    std::wstring folder;        // the subprogram's folder, when the rule searches it
    std::wstring systemFolder;  // when the rule searches it

    // Where the rule finds `file`: the first searched folder holding it.
    DllPlace find(const std::wstring& file, std::wstring* foundAt = nullptr) const;
};

// The rule for a subprogram in `folder` whose processes are of `machine`.
SearchRule subprogramSearchRule(const std::wstring& folder, std::uint16_t machine);

// ApiSet, ApiSetUnknown or ApiSetUnverified: what this system says of the API set `dll`.
DllPlace askSystemForApiSet(std::string_view dll);

}  // namespace camsub::doctor::win32
