#pragma once

// Every module the loader would load for the camera library, found as the
// subprogram's loader finds it, without loading any: static imports
// recursively, the targets of the forwarders the imports go through, and the
// delay-loaded DLLs (which the loader loads on first use). Each module is
// read once; cycles and diamonds end; the walk is bounded in depth and size.
// Every imported function, by name or ordinal, is looked up in the export
// table of the module that provides it, following forwarders.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pe/manifest.h"
#include "pe/pe_image.h"

namespace camsub::doctor {

// Where the subprogram's search rule finds a DLL.
enum class DllPlace {
    Missing,
    Folder,                // the subprogram's folder
    SystemFolder,          // the system folder of the image's architecture
    KnownDll,              // one of the system's KnownDLLs: always its copy in the system folder
    ApiSet,                // an API set name the system resolves
    ApiSetUnknown,         // an API set name the system does not know
    ApiSetUnverified,      // an API set name, and this system cannot be asked
    SideBySide,            // found in the side-by-side store, in an assembly a manifest names
    SideBySideUnverified,  // may come from a side-by-side assembly, which is not found
};

// Why a DLL is taken from the side-by-side store, or said to come from it unverified.
enum class StoreReason {
    None,
    Manifest,            // the manifest in force names an assembly that holds it, or may
    UnreadableManifest,  // the manifest in force could not be read
    RuntimeName,         // a C run-time of 2005 or 2008, which only the store holds,
                         // that no manifest in force names
};

// The closure's window onto the machine.
class ModuleFiles {
public:
    virtual ~ModuleFiles() = default;
    // The image at `path`, read whole; the defect Missing when there is no such file.
    virtual pe::PeReadResult read(const std::u16string& path) = 0;
    // ApiSet, ApiSetUnknown or ApiSetUnverified: what the system says of the API set `dll`.
    virtual DllPlace apiSet(std::string_view dll) = 0;
    // The path of `dll` in the first folder of the side-by-side store that
    // storeFoldersOf() ranks for `assembly` in a process of `machine` and that
    // holds it; empty when none does. Read only.
    virtual std::u16string sideBySide(const pe::AssemblyIdentity& assembly, std::string_view dll,
                                      std::uint16_t machine) = 0;
};

// How a process of the subprogram's finds a DLL named without a path.
struct LoaderRule {
    std::uint16_t machine = 0;           // the subprogram's architecture
    std::u16string folder;               // the subprogram's folder; empty when the rule does not search it
    std::u16string systemFolder;         // of that architecture; empty when the rule does not search it
    std::vector<std::string> knownDlls;  // the system's KnownDLLs, file names
};

inline constexpr std::size_t kMaxClosureDepth = 16;
inline constexpr std::size_t kMaxClosureModules = 256;
// The entries of all the images read, as kMaxImageEntries counts them: a
// file of many entries read again under 256 names must not hold 256 images'
// worth. No real closure comes near it.
inline constexpr std::uint64_t kMaxClosureEntries = 4 * std::uint64_t{pe::kMaxImageEntries};
inline constexpr std::size_t kMaxForwarderHops = 16;

struct ClosureModule {
    std::string name;  // as the first import naming it spells it (a forwarder's only where no import names it)
    DllPlace place = DllPlace::Missing;
    std::u16string path;  // the file found first; empty when none was
    pe::PeDefect defect = pe::PeDefect::Missing;
    std::uint16_t machine = 0;  // when its headers were read
    std::size_t depth = 0;      // 0 for the library
    // No chain of static imports (and of the forwarders they go through)
    // leads to it from the library: the loader loads it only on a first use.
    bool delayLoaded = false;
    // For SideBySide and SideBySideUnverified: why, the assembly the manifest
    // names, and whose manifest it is: the importer's own, or, for an
    // importer without one, the one in force when it is loaded.
    StoreReason storeReason = StoreReason::None;
    std::optional<pe::AssemblyIdentity> assembly;
    std::size_t manifestOwner = 0;
    std::vector<std::size_t> importers;  // who needs it, the first on a shortest path from the library
    std::vector<std::size_t> children;   // what it needs, in order: imports, delay imports, forwarder targets
};

// A function a module imports that is not there.
struct MissingFunction {
    std::size_t importer = 0;
    std::size_t provider = 0;  // the module the import names
    pe::ImportedFunction function;
    bool delayLoaded = false;  // imported by a delay import (the importer itself may be delay-loaded too)
    // Where the lookup ended, when a forwarder led on from the provider, and the function looked for there.
    std::size_t lacking = 0;
    pe::ImportedFunction lackingFunction;
    bool forwarderLoop = false;  // the forwarders never ended
};

struct Closure {
    std::uint16_t machine = 0;           // the architecture of the process that would load it
    std::vector<ClosureModule> modules;  // [0] is the library
    std::vector<MissingFunction> missingFunctions;
    bool cut = false;  // a module lay deeper, or more modules or entries followed, than the walk goes
};

// The closure of the library `name` found at `path` by `place`, already read as `library`.
Closure walkClosure(std::string_view name, const std::u16string& path, DllPlace place, const pe::PeReadResult& library,
                    const LoaderRule& rule, ModuleFiles& files);

}  // namespace camsub::doctor
