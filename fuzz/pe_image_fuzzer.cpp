// Arbitrary files through the doctor's PE reader and on into its reports: no
// read outside the file, at most the capped number of imports, each named
// once and within its length, found exports only among those asked for, and
// reports whose JSON strings carry no raw control character.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "doctor/diagnosis.h"
#include "doctor/pe_image.h"
#include "doctor/report.h"
#include "orvizil/camsub_camera_library.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The fuzzer's bytes, with every read checked against them.
class CheckedSource final : public camsub::doctor::ByteSource {
public:
    CheckedSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        check(offset <= size_ && out.size() <= size_ - offset);
        if (!out.empty()) std::memcpy(out.data(), data_ + offset, out.size());
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

constexpr std::array<std::string_view, CAMSUB_EXPORT_COUNT> kWanted = CAMSUB_EXPORT_NAMES;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace camsub::doctor;
    CheckedSource source(data, size);
    const PeReadResult result = readPeImage(source, kWanted);

    const PeImage& image = result.image;
    check(image.importedDlls.size() <= kMaxImportedDlls);
    for (std::size_t i = 0; i < image.importedDlls.size(); ++i) {
        check(image.importedDlls[i].size() < kMaxImportNameBytes);
        check(image.importedDlls[i].find('\0') == std::string::npos);
        for (std::size_t j = 0; j < i; ++j) check(image.importedDlls[i] != image.importedDlls[j]);
    }
    for (const std::string& name : image.foundExports) {
        check(std::find(kWanted.begin(), kWanted.end(), name) != kWanted.end());
    }
    if (!result.headersRead()) check(image.importedDlls.empty() && image.foundExports.empty());

    InstallationFacts facts;
    facts.folder = u"C:\\f";
    facts.subprogram.present = true;
    facts.subprogram.pe = readPeHeaders(source);
    facts.library.present = true;
    facts.library.pe = result;
    facts.libraryPlace = DllPlace::Folder;
    for (const std::string& dll : image.importedDlls) facts.imports.push_back({dll, DllPlace::Missing});
    facts.mainApplication = facts.subprogram;
    const Diagnosis diagnosis = diagnose(facts);
    const std::u16string json = formatJson(facts, diagnosis);
    check(std::none_of(json.begin(), json.end() - 1, [](char16_t unit) { return unit < 0x20; }));
    check(!formatTable(facts, diagnosis).empty());
    return 0;
}
