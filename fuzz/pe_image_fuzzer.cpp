// Arbitrary files through the doctor's PE reader and on into its reports: no
// read outside the file (the sanitizer sees every byte read), at most the
// capped number of imports and functions, each DLL named once and every name
// within its length, and reports whose JSON strings carry no raw control
// character.

#include <algorithm>
#include <cstdlib>

#include "doctor/diagnosis.h"
#include "doctor/pe_image.h"
#include "doctor/report.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace camsub::doctor;
    SpanByteSource source(std::span(data, size));
    const PeReadResult result = readPeImage(source);

    const PeImage& image = result.image;
    for (const std::vector<ImportedDll>* dlls : {&image.imports, &image.delayImports}) {
        check(dlls->size() <= kMaxImportedDlls);
        for (std::size_t i = 0; i < dlls->size(); ++i) {
            const ImportedDll& dll = (*dlls)[i];
            check(dll.name.size() < kMaxImportNameBytes && dll.name.find('\0') == std::string::npos);
            check(dll.functions.size() <= kMaxFunctions);
            for (const ImportedFunction& function : dll.functions) check(function.name.size() < kMaxFunctionNameBytes);
            for (std::size_t j = 0; j < i; ++j) check(dll.name != (*dlls)[j].name);
        }
    }
    check(image.exports.functions.size() <= kMaxFunctions);
    for (const auto& [name, index] : image.exports.names) check(image.exports.byName(name) != nullptr);
    if (!result.headersRead()) check(image.imports.empty() && image.exports.functions.empty());

    InstallationFacts facts;
    facts.folder = u"C:\\f";
    facts.subprogram.pe = readPeHeaders(source);
    facts.library.pe = result;
    facts.libraryPlace = DllPlace::Folder;
    for (const ImportedDll& dll : image.imports) facts.imports.push_back({dll.name, DllPlace::Missing});
    facts.mainApplication = facts.subprogram;
    const Diagnosis diagnosis = diagnose(facts);
    const std::u16string json = formatJson(facts, diagnosis);
    check(std::none_of(json.begin(), json.end() - 1, [](char16_t unit) { return unit < 0x20; }));
    check(!formatTable(facts, diagnosis).empty());
    return 0;
}
