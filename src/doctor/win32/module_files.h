#pragma once

// The closure's window onto this machine: image files read through the
// doctor's file source, API sets asked of the system, and the KnownDLLs read
// from the registry; nothing is changed, no module is loaded.

#include <string>
#include <vector>

#include "doctor/closure.h"

namespace camsub::doctor::win32 {

class SystemModuleFiles final : public ModuleFiles {
public:
    pe::PeReadResult read(const std::u16string& path) override;
    DllPlace apiSet(std::string_view dll) override;
    std::u16string sideBySide(const pe::AssemblyIdentity& assembly, std::string_view dll,
                              std::uint16_t machine) override;
};

// The file names of the system's KnownDLLs (read only); empty when the
// registry holds none or cannot be read.
std::vector<std::string> knownDlls();

}  // namespace camsub::doctor::win32
