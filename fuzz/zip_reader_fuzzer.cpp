// Arbitrary bytes as a bundle, through the zip reader. Checked: no read
// outside the archive (the sanitizer sees every byte read), no allocation past
// the bound on uncompressed bytes (the fuzzer's memory limit), and that what
// the reader accepts it reads back the same once written again: safe names,
// each once, the same bytes.

#include <cstdlib>

#include "archive/entry_name.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"

namespace {

using namespace camsub::archive;

constexpr std::uint64_t kMostBytes = 16 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ZipReadResult read = readZip({data, size}, kMostBytes);
    if (!read.error.empty()) {
        if (!read.entries.empty()) std::abort();
        return 0;
    }
    ZipWriter writer({2024, 1, 1, 0, 0, 0});
    for (const ZipEntry& entry : read.entries) {
        if (!isSafeEntryName(entry.name) || !writer.add(entry.name, entry.bytes)) std::abort();
    }
    const ZipReadResult again = readZip(writer.finish(), kMostBytes);
    if (!again.error.empty() || again.entries.size() != read.entries.size()) std::abort();
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        if (again.entries[i].name != read.entries[i].name || again.entries[i].bytes != read.entries[i].bytes) {
            std::abort();
        }
    }
    return 0;
}
