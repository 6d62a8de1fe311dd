#pragma once

// Gathers every fact the doctor judges about the installation in `folder`.

#include <string>

#include "doctor/installation_facts.h"

namespace camsub::doctor::win32 {

// `load`: also load the camera library (its DllMain runs); without it no code
// of the library runs.
InstallationFacts examineInstallation(const std::wstring& folder, bool load);

}  // namespace camsub::doctor::win32
