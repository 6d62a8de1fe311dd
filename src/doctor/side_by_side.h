#pragma once

// Where the side-by-side store (%SystemRoot%\WinSxS) keeps an assembly, and
// what the doctor knows of Microsoft's common assemblies without the store.
// The store holds each version of an assembly in a folder of its own,
// "<arch>_<name>_<public key token>_<version>_<language>_<hash>", in lower case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pe/manifest.h"

namespace camsub::doctor {

// The start of the store's folder names for `assembly` in a process of
// `machine` ("x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_"); empty when the store
// cannot hold it: an assembly without a public key token is private.
std::string storeFolderPrefix(const pe::AssemblyIdentity& assembly, std::uint16_t machine);

// Of the store's `folders`, those of `assembly`, best first: the version the
// manifest names, then the others newest first (a publisher's policy sends a
// request on to a newer version; the policies themselves are not read).
std::vector<std::string> storeFoldersOf(const pe::AssemblyIdentity& assembly, std::uint16_t machine,
                                        const std::vector<std::string>& folders);

// False only when `assembly` is one of Microsoft's common ones, whose files
// are known, and `dll` is none of them.
bool assemblyMayHold(const pe::AssemblyIdentity& assembly, std::string_view dll);

// For the C and C++ run-times of 2005 and 2008 (msvcr80.dll, msvcp90d.dll,
// ...), which no system folder holds and the loader finds only in the
// side-by-side store: their assembly, of any version (the newest is best).
std::optional<pe::AssemblyIdentity> runtimeAssemblyOf(std::string_view dll);

}  // namespace camsub::doctor
