#pragma once

// manifest.json of a support bundle: every other file of the archive with its
// size and SHA-256, written when the bundle is made and checked before a
// bundle is replayed, where it is outside input.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::support {

// A file as the archive names it (UTF-8, '/' between folders), its size in
// bytes and its SHA-256 as 64 lowercase hexadecimal digits.
struct ManifestFile {
    std::string name;
    std::uint64_t size = 0;
    std::string sha256;
};

// {"format": "camsub-support bundle 1", "programBits": 64, "files": [{"name":
// ..., "size": ..., "sha256": ...}, ...]}, one file to a line, ending in a
// line end. The bitness is the subprogram's: a replay needs the same.
std::string manifestJson(int programBits, std::span<const ManifestFile> files);

// The files, or why the text is not such a manifest (error empty on success).
struct ManifestRead {
    int programBits = 0;  // 32 or 64
    std::vector<ManifestFile> files;
    std::string error;
};

// Reads exactly the format above and nothing more: any other format or key,
// a key missing or given twice, a value of another kind, a size that is not
// a whole number up to 2^53, a SHA-256 that is not 64 lowercase hexadecimal
// digits, an empty name or one listed twice, or anything after the object is
// refused with a reason in plain words.
ManifestRead parseManifest(std::string_view json);

// The archive's entries, with the sizes and hashes of their contents, against
// the manifest: nullopt when every entry but manifest.json is listed with the
// same size and hash and every listed file is in the archive once; otherwise
// the first difference in plain words, naming the file.
std::optional<std::string> checkAgainstManifest(std::span<const ManifestFile> entries,
                                                std::span<const ManifestFile> manifest);

}  // namespace camsub::support
