// Arbitrary bytes as a support bundle's manifest.json, through its reader.
// Checked: no read outside the text (the sanitizer), and that what the reader
// accepts holds to the format (a bitness of 32 or 64, names present and each
// once, SHA-256 as 64 lowercase hexadecimal digits, sizes up to 2^53) and is
// read back the same once written again.

#include <cstdlib>
#include <set>
#include <string_view>

#include "support/manifest.h"

namespace {

using namespace camsub::support;

bool isSha256(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ManifestRead read = parseManifest({reinterpret_cast<const char*>(data), size});
    if (!read.error.empty()) {
        if (!read.files.empty()) std::abort();
        return 0;
    }
    if (read.programBits != 32 && read.programBits != 64) std::abort();
    std::set<std::string_view> names;
    for (const ManifestFile& file : read.files) {
        if (file.name.empty() || !names.insert(file.name).second) std::abort();
        if (!isSha256(file.sha256) || file.size > (std::uint64_t{1} << 53)) std::abort();
    }
    const ManifestRead again = parseManifest(manifestJson(read.programBits, read.files));
    if (!again.error.empty() || again.programBits != read.programBits || again.files.size() != read.files.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < read.files.size(); ++i) {
        const ManifestFile& a = read.files[i];
        const ManifestFile& b = again.files[i];
        if (a.name != b.name || a.size != b.size || a.sha256 != b.sha256) std::abort();
    }
    return 0;
}
