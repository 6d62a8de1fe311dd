// Arbitrary files through the doctor's PE reader (also as images in memory),
// its closure and on into its reports. The input is a set of files separated by kSeparator: the first is
// the camera library, the others stand for every DLL any of them imports
// (each name maps to one of them). Checked: no read outside a file (the
// sanitizer sees every byte read), the caps on imports, functions, names and
// the dependencies of embedded manifests, the budget of entries of each image
// (and, through the fuzzer's memory limit, that a crafted table, as in the
// seed many_dlls_sharing_one_long_table, cannot fill memory),
// each module of the closure once and within its bounds, each file read at
// most once, and reports whose JSON strings carry no raw control character.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "doctor/closure.h"
#include "doctor/diagnosis.h"
#include "doctor/report.h"
#include "pe/dll_names.h"
#include "pe/pe_image.h"

namespace {

using namespace camsub::doctor;
using namespace camsub::pe;

constexpr std::string_view kSeparator = "\n--camsub-file--\n";

void check(bool condition) {
    if (!condition) std::abort();
}

void checkImage(const PeReadResult& result) {
    const PeImage& image = result.image;
    for (const std::vector<ImportedDll>* dlls : {&image.imports, &image.delayImports}) {
        check(dlls->size() <= kMaxImportedDlls);
        for (std::size_t i = 0; i < dlls->size(); ++i) {
            const ImportedDll& dll = (*dlls)[i];
            check(dll.name.size() < kMaxImportNameBytes && dll.name.find('\0') == std::string::npos);
            check(dll.functions.size() <= kMaxFunctions);
            for (const ImportedFunction& function : dll.functions) check(function.name.size() < kMaxFunctionNameBytes);
            for (std::size_t j = 0; j < i; ++j) check(!equalIgnoringAsciiCase(dll.name, (*dlls)[j].name));
        }
    }
    check(image.exports.functions.size() <= kMaxFunctions);
    check(image.entries <= kMaxImageEntries);
    const EmbeddedManifest& manifest = image.manifest;
    check(manifest.dependencies.size() <= kMaxDependentAssemblies);
    check(manifest.state == ManifestState::Read || manifest.dependencies.empty());
    for (const AssemblyIdentity& assembly : manifest.dependencies) {
        check(!assembly.name.empty() && assembly.name.find_first_of("\\/*?:") == std::string::npos);
    }
    for (const auto& [name, index] : image.exports.names) check(image.exports.byName(name) != nullptr);
    if (!result.headersRead()) check(image.imports.empty() && image.exports.functions.empty());
}

// Every path names one of the files, chosen by the bytes of its name; paths
// in the folder whose name starts with 'x' are absent, so the system folder
// is searched as well.
class FuzzFiles final : public ModuleFiles {
public:
    explicit FuzzFiles(std::vector<std::span<const std::uint8_t>> files) : files_(std::move(files)) {}
    PeReadResult read(const std::u16string& path) override {
        check(reads_.insert(path).second);
        const std::size_t name = path.find_last_of(u'\\') + 1;
        if (path.starts_with(u"C:\\f\\") && (path[name] == u'x' || path[name] == u'X')) return {PeDefect::Missing, {}};
        std::size_t hash = 0;
        for (char16_t unit : path.substr(name)) hash = hash * 31 + unit;
        SpanByteSource source(files_[hash % files_.size()]);
        const PeReadResult result = readPeImage(source);
        checkImage(result);
        return result;
    }
    // Assemblies lie in the store when their version's last digit is even.
    std::u16string sideBySide(const AssemblyIdentity& assembly, std::string_view dll, std::uint16_t) override {
        if ((assembly.version.back() - '0') % 2 != 0) return {};
        return u"C:\\x\\" + widenBytes(assembly.name) + u"\\" + widenBytes(dll);
    }
    DllPlace apiSet(std::string_view dll) override {
        return dll.size() % 3 == 0   ? DllPlace::ApiSet
               : dll.size() % 3 == 1 ? DllPlace::ApiSetUnknown
                                     : DllPlace::ApiSetUnverified;
    }

private:
    std::vector<std::span<const std::uint8_t>> files_;
    std::set<std::u16string> reads_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::span<const std::uint8_t>> files;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(input.find(kSeparator, start), input.size());
        files.emplace_back(data + start, end - start);
        if (end == input.size()) break;
        start = end + kSeparator.size();
    }

    SpanByteSource source(files.front());
    InstallationFacts facts;
    facts.folder = u"C:\\f";
    facts.subprogram.pe = readPeHeaders(source);
    facts.library.path = u"C:\\f\\ORVIZIL_CAM.dll";
    facts.library.pe = readPeImage(source);
    checkImage(facts.library.pe);
    // The same bytes as an image laid out in a process's memory, as a hung run's note is looked up.
    checkImage(readLoadedPeExports(source));
    facts.libraryPlace = DllPlace::Folder;
    facts.mainApplication = facts.subprogram;
    if (facts.library.pe.headersRead()) {
        FuzzFiles others(files.size() > 1 ? std::vector(files.begin() + 1, files.end()) : files);
        const LoaderRule rule{facts.library.pe.image.machine, u"C:\\f", u"C:\\s", {"kernel32.dll"}};
        facts.closure =
            walkClosure("ORVIZIL_CAM.dll", facts.library.path, DllPlace::Folder, facts.library.pe, rule, others);
    }

    const Closure& closure = facts.closure;
    check(closure.modules.size() <= kMaxClosureModules);
    std::set<std::string> names;
    for (std::size_t i = 0; i < closure.modules.size(); ++i) {
        const ClosureModule& module = closure.modules[i];
        check(names.insert(lowerAscii(module.name)).second);
        check(module.depth <= kMaxClosureDepth);
        check(i == 0 || (!module.importers.empty() && module.importers.front() < i));
        for (std::size_t child : module.children) check(child < closure.modules.size());
    }
    for (const MissingFunction& missing : closure.missingFunctions) {
        check(missing.importer < closure.modules.size() && missing.provider < closure.modules.size() &&
              missing.lacking < closure.modules.size());
    }

    const Diagnosis diagnosis = diagnose(facts);
    const std::u16string json = formatJson(facts, diagnosis);
    check(std::none_of(json.begin(), json.end() - 1, [](char16_t unit) { return unit < 0x20; }));
    check(!formatTable(facts, diagnosis).empty());
    return 0;
}
