// The archive library from the command line, for the checks against other
// zip programs: "write FILE" writes a sample archive; "read FILE" prints each
// entry's name and size, or the reader's error and ends with 1.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_reader.h"
#include "archive/zip_writer.h"

namespace {

using camsub::archive::ZipReadResult;
using camsub::archive::ZipWriter;

// The four entries differ in kind: short text with CRLF line ends, a zero-length file, 200000
// bytes of noise under a name with a two-byte UTF-8 character, and 500 near-identical lines.
int writeSample(const char* path) {
    std::vector<std::uint8_t> mixed(200000);
    // The fixed start value makes the noise the same on each run. The top byte is taken because
    // the low bits of such a generator, reduced modulo 2^32, repeat after short periods.
    std::uint32_t state = 1;
    for (std::uint8_t& byte : mixed) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    const std::string report = "camera 0: connected\r\ncamera 1: not connected\r\n";
    std::string scenario;
    for (int i = 0; i < 500; ++i) scenario += "device " + std::to_string(i) + " answers 0\n";
    const auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };

    ZipWriter writer({2024, 5, 17, 13, 45, 31});
    const bool added = writer.add("report.txt", bytes(report)) && writer.add("empty.txt", {}) &&
                       writer.add("dumps/K\xC3\xA4se.dmp", mixed) &&
                       writer.add("scenario/camera.scenario", bytes(scenario));
    const std::vector<std::uint8_t> archive = writer.finish();
    std::FILE* file = std::fopen(path, "wb");
    if (!added || file == nullptr) return 1;
    const bool written = std::fwrite(archive.data(), 1, archive.size(), file) == archive.size();
    // fclose stands first so that the file is closed even after a short write. It also reports
    // buffered bytes that could not be flushed, which fwrite had already counted.
    return std::fclose(file) == 0 && written ? 0 : 1;
}

int readArchive(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return 1;
    std::vector<std::uint8_t> archive;
    std::uint8_t chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        archive.insert(archive.end(), chunk, chunk + got);
    std::fclose(file);
    const ZipReadResult read = camsub::archive::readZip(archive, 64 << 20);
    if (!read.error.empty()) {
        std::fprintf(stderr, "%s\n", read.error.c_str());
        return 1;
    }
    // A sample read back intact has the line "report.txt 46": 21 bytes for its first line and 25
    // for its second, CRLFs included.
    for (const auto& entry : read.entries) std::printf("%s %zu\n", entry.name.c_str(), entry.bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first so that argv[1] and argv[2] exist when they are read.
    if (argc == 3 && std::string_view(argv[1]) == "write") return writeSample(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "read") return readArchive(argv[2]);
    std::fprintf(stderr, "usage: zip_tool write|read FILE\n");
    return 2;
}
