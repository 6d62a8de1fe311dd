/*
 * Works out from names alone which store folders may hold an assembly and which assembly a DLL
 * belongs to; the folder list comes from the caller, and nothing here reads the disk.
 * storeFoldersOf filters that list by the prefix from storeFolderPrefix and ranks the versions it
 * parses. runtimeAssemblyOf builds an identity that fits the same path when no manifest names one.
 */
#include "doctor/side_by_side.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "doctor/visual_cpp_assemblies.h"
#include "pe/dll_names.h"
#include "pe/pe_image.h"

namespace camsub::doctor {
namespace {

using Version = std::array<std::uint32_t, 4>;

// Accepts exactly four parts of one to five digits: "9.0.21022.8" gives {9, 0, 21022, 8}, while
// "9.0", "9..0.1" and a fifth part are refused. The digit limit keeps a part at 99999 or below, so
// it cannot overflow.
std::optional<Version> parseVersion(std::string_view text) {
    Version version{};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0 || ++part == version.size()) return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 5) {
            version[part] = version[part] * 10 + static_cast<std::uint32_t>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || part != version.size() - 1) return std::nullopt;
    return version;
}

// An unlisted machine gives an empty name, which makes storeFolderPrefix return empty too.
std::string_view storeArchitecture(std::uint16_t machine) {
    switch (machine) {
        case pe::kMachineI386: return "x86";
        case pe::kMachineAmd64: return "amd64";
        case pe::kMachineArm: return "arm";
        case pe::kMachineArm64: return "arm64";
    }
    return {};
}

// The key Microsoft signs its Visual C++ libraries of 2005 and 2008 with.
constexpr std::string_view kVisualCppKey = "1fc8b3b9a1e18e3b";

// Windows' own assemblies whose files are known besides Visual C++'s.
constexpr std::array kWindowsAssemblies{
    VisualCppAssembly{"Microsoft.Windows.Common-Controls", {}, false, {"comctl32.dll"}},
    VisualCppAssembly{"Microsoft.Windows.GdiPlus", {}, false, {"gdiplus.dll"}},
};

// Empty entries in files are unused slots; skipping them keeps an empty DLL name from matching.
bool holds(const VisualCppAssembly& assembly, std::string_view dll) {
    return std::any_of(assembly.files.begin(), assembly.files.end(),
                       [&](std::string_view file) { return !file.empty() && pe::equalIgnoringAsciiCase(file, dll); });
}

}  // namespace

// A missing architecture or "*" means that of the process. The closing underscore makes the
// version begin right where the prefix ends.
std::string storeFolderPrefix(const pe::AssemblyIdentity& assembly, std::uint16_t machine) {
    if (assembly.publicKeyToken.empty()) return {};
    const std::string architecture = assembly.architecture.empty() || assembly.architecture == "*"
                                         ? std::string(storeArchitecture(machine))
                                         : pe::lowerAscii(assembly.architecture);
    if (architecture.empty()) return {};
    return architecture + "_" + pe::lowerAscii(assembly.name) + "_" + pe::lowerAscii(assembly.publicKeyToken) + "_";
}

std::vector<std::string> storeFoldersOf(const pe::AssemblyIdentity& assembly, std::uint16_t machine,
                                        const std::vector<std::string>& folders) {
    const std::string prefix = storeFolderPrefix(assembly, machine);
    const std::optional<Version> wanted = parseVersion(assembly.version);
    std::vector<std::pair<Version, std::string>> versions;
    if (prefix.empty() || !wanted) return {};
    for (const std::string& folder : folders) {
        if (!pe::startsWithIgnoringAsciiCase(folder, prefix)) continue;
        const std::string_view rest = std::string_view(folder).substr(prefix.size());
        // The version runs to the next underscore: a rest of "9.0.21022.8_none_ab" yields
        // "9.0.21022.8". Folders whose version does not parse are left out.
        if (const std::optional<Version> version = parseVersion(rest.substr(0, rest.find('_')))) {
            versions.emplace_back(*version, folder);
        }
    }
    // Versions compare as numbers, part by part. If 9.0.21022.8 is wanted, it comes first, then
    // 9.0.30729.6161, then 9.0.30729.1. Folders of equal version keep the caller's order.
    std::stable_sort(versions.begin(), versions.end(), [&](const auto& a, const auto& b) {
        const bool aWanted = a.first == *wanted;
        const bool bWanted = b.first == *wanted;
        return aWanted != bWanted ? aWanted : a.first > b.first;
    });
    std::vector<std::string> ranked;
    for (auto& [version, folder] : versions) ranked.push_back(std::move(folder));
    return ranked;
}

// True for an assembly in neither table means only that it cannot be ruled out. Known ones are
// recognised by name alone, whatever their version or key.
bool assemblyMayHold(const pe::AssemblyIdentity& assembly, std::string_view dll) {
    for (const auto& table : {std::span<const VisualCppAssembly>(kVisualCppAssemblies),
                              std::span<const VisualCppAssembly>(kWindowsAssemblies)}) {
        for (const VisualCppAssembly& known : table) {
            if (pe::equalIgnoringAsciiCase(known.name, assembly.name)) return holds(known, dll);
        }
    }
    return true;
}

std::optional<pe::AssemblyIdentity> runtimeAssemblyOf(std::string_view dll) {
    for (const VisualCppAssembly& known : kVisualCppAssemblies) {
        if (known.runtime && holds(known, dll)) {
            return pe::AssemblyIdentity{std::string(known.name), "0.0.0.0", {}, std::string(kVisualCppKey)};
        }
    }
    return std::nullopt;
}

}  // namespace camsub::doctor
