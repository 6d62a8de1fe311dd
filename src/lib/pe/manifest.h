#pragma once

// The side-by-side assemblies a module's embedded manifest says it depends
// on. The manifest is the file's own bytes, so the reader is strict and
// bounded: it reads the XML that manifests are written in (UTF-8, with or
// without a byte order mark; either quote; comments; namespace prefixes) and
// rejects whatever else it meets rather than guess.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::pe {

// The identity of an assembly as a <dependentAssembly> names it. Only
// letters, digits and ".-_" get through (names and keys go into folder
// names), and the version has four numeric parts.
struct AssemblyIdentity {
    std::string name;            // as written, e.g. "Microsoft.VC90.CRT"
    std::string version;         // e.g. "9.0.21022.8"
    std::string architecture;    // e.g. "x86", "amd64", "*"; empty when not given
    std::string publicKeyToken;  // lower-case hex; empty for an assembly not signed (private)

    friend bool operator==(const AssemblyIdentity&, const AssemblyIdentity&) = default;
};

// A longer manifest is not one a linker wrote.
inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;
inline constexpr std::size_t kMaxDependentAssemblies = 64;

// The win32 assemblies the manifest depends on, in its order; nothing when
// the text is not a manifest this reader can read.
std::optional<std::vector<AssemblyIdentity>> readManifestDependencies(std::string_view manifest);

}  // namespace camsub::pe
