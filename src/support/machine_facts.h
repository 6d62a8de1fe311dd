#pragma once

// The facts of a machine that decide how the subprogram behaves there, and of
// the files it runs: the subprogram, the camera library and each DLL of the
// library's closure that lies beside them. Gathered by win32/machine_probe;
// written here as JSON for the bundle and as a short block for its summary.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace camsub::support {

struct ModuleFacts {
    std::u16string path;  // full path
    std::optional<std::uint64_t> size;
    std::u16string fileVersion;  // "1.2.3.4" from the version resource's fixed part; empty when none
    std::u16string productName, companyName, fileDescription;  // its string table's, when present
    std::string sha256;  // 64 lowercase hex digits; empty when the file could not be read
    // The image's security directory names a certificate table (an
    // Authenticode signature, not checked); nullopt when it is no readable PE image.
    std::optional<bool> signaturePresent;
    std::u16string error;  // why something could not be read (the system's text), else empty
};

struct MachineFacts {
    std::u16string windowsVersion;       // "10.0.19045": major.minor.build as the system reports it, unshimmed
    std::u16string windowsProductName;   // "Windows 10 Pro 22H2" when the registry has it
    std::u16string machineArchitecture;  // the machine's own: "x64", "x86", "arm64"
    int programBits = 0;                 // this program's, and so the subprogram's build's: 32 or 64
    bool wow64 = false;
    std::uint32_t ansiCodePage = 0, oemCodePage = 0;
    std::u16string userLocale, systemLocale;  // "de-DE"
    std::vector<ModuleFacts> modules;         // the subprogram, the camera library, each non-system DLL of its closure
};

// UTF-8 JSON, one object, indented by two spaces; an empty text, a size not
// known or a signature not read is null.
std::string machineFactsJson(const MachineFacts& facts);

// UTF-8 lines "name    value" ("\n" line ends), the values in one column; a
// module by its file name. Control characters in a value show as '?', so
// each fact stays on its line.
std::string machineFactsText(const MachineFacts& facts);

}  // namespace camsub::support
