// The closure over hand-built images in a fake file system: what the loader
// would load, found as it finds it, each file read once, and every imported
// function looked up through forwarders.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "doctor/closure.h"
#include "pe/dll_names.h"
#include "pe/pe_builder.h"

namespace camsub::doctor::test {
namespace {

using pe::test::buildPe;
using pe::test::DllRequest;
using pe::test::ImageRequest;
using pe::test::PeBytes;

// Builds small PE images in memory, files them by path in a fake file system, and checks which
// modules walkClosure finds from a library's imports, where it finds them and which functions are
// lacking. walk() parses the library itself and passes it on with the loader's rule; further
// images come through FakeFiles, which also plays the API sets and the side-by-side store and
// counts its reads. In the resulting Closure, modules refer to one another by index, which names()
// turns back into names.
constexpr char16_t kFolder[] = u"C:\\app";
constexpr char16_t kSystem[] = u"C:\\windows\\system32";
constexpr char16_t kStore[] = u"C:\\windows\\WinSxS\\amd64_microsoft.vc90.crt_1";

// Paths are looked up with their exact spelling, unlike on Windows. A test must file a DLL under
// the spelling the walk will ask for first, or it counts as missing.
class FakeFiles final : public ModuleFiles {
public:
    // Widens the name character by character, which is right only for ASCII names. A second image
    // under the same path replaces the first.
    void put(const std::u16string& folder, const std::string& name, ImageRequest request) {
        files_[folder + u"\\" + std::u16string(name.begin(), name.end())] = buildPe(request).bytes;
    }
    // Counts the attempt before looking the file up, so `reads` also holds paths where nothing was
    // found. Tests use that to show that a file was never even tried.
    pe::PeReadResult read(const std::u16string& path) override {
        ++reads[path];
        const auto file = files_.find(path);
        if (file == files_.end()) return {pe::PeDefect::Missing, {}};
        pe::SpanByteSource source(file->second);
        return pe::readPeImage(source);
    }
    // Answers for whatever name it gets and has no reply for \"not an API set\", so it must be
    // asked only about names that are. Those of the core family exist; others, such as
    // api-ms-win-camsub-l1-1-0.dll, are unknown.
    DllPlace apiSet(std::string_view dll) override {
        return dll.starts_with("api-ms-win-core-") ? DllPlace::ApiSet : DllPlace::ApiSetUnknown;
    }
    // The store holds the 2008 C++ run-time of x64 only, unless a test stores more.
    std::u16string sideBySide(const pe::AssemblyIdentity& assembly, std::string_view dll,
                              std::uint16_t machine) override {
        // The assembly's name is lowered, as it was when stored, but the DLL's is compared as
        // given. An empty path means the store has no such file for this machine type.
        const auto stored = store_.find({pe::lowerAscii(assembly.name), std::string(dll)});
        if (stored == store_.end() || machine != 0x8664) return {};
        return stored->second + u"\\" + std::u16string(dll.begin(), dll.end());
    }
    // `name` in the store's folder `folder` of the assembly `assembly`.
    void store(const std::string& assembly, const std::u16string& folder, const std::string& name,
               ImageRequest request) {
        store_[{pe::lowerAscii(assembly), name}] = folder;
        put(folder, name, std::move(request));
    }
    // Public so that a test can check how often each path was read.
    std::map<std::u16string, int> reads;

private:
    // Only the place is entered in advance, not a file: a test that wants msvcp90.dll to be read
    // has to put an image into kStore.
    std::map<std::pair<std::string, std::string>, std::u16string> store_{
        {{"microsoft.vc90.crt", "msvcp90.dll"}, kStore}};
    std::map<std::u16string, std::vector<std::uint8_t>> files_;
};

// An import is a DLL's name, alone or with functions, where \"#2\" asks for ordinal 2. An export
// is a name, \"#\" for one without a name, or \"Name=module.Target\" for a forwarder.
ImageRequest dll(std::vector<DllRequest> imports, std::vector<std::string> exports = {}) {
    ImageRequest request;
    request.imports = std::move(imports);
    request.exports = std::move(exports);
    return request;
}

// An x64 program with one known DLL. The name is matched whatever its case, as the test with
// KERNEL32.dll shows.
LoaderRule rule() { return {0x8664, kFolder, kSystem, {"kernel32.dll"}}; }

// The library is parsed here and not through `files`, so it never appears in `reads`; the counts
// in the tests are those of the other modules.
Closure walk(FakeFiles& files, const ImageRequest& library, const LoaderRule& loader = rule()) {
    const PeBytes bytes = buildPe(library);
    pe::SpanByteSource source(bytes.bytes);
    const pe::PeReadResult read = pe::readPeImage(source);
    return walkClosure("ORVIZIL_CAM.dll", std::u16string(kFolder) + u"\\ORVIZIL_CAM.dll", DllPlace::Folder, read,
                       loader, files);
}

// Finds a module by its exact spelling and throws when there is none, which fails the test at
// once. The reference points into `closure`, which must therefore outlive it.
const ClosureModule& module(const Closure& closure, std::string_view name) {
    const auto it = std::find_if(closure.modules.begin(), closure.modules.end(),
                                 [&](const ClosureModule& m) { return m.name == name; });
    if (it == closure.modules.end()) throw std::runtime_error("no module " + std::string(name));
    return *it;
}

// Turns indices into closure.modules, as importers and children hold them, into names in the same
// order.
std::vector<std::string> names(const Closure& closure, const std::vector<std::size_t>& indices) {
    std::vector<std::string> result;
    for (std::size_t i : indices) result.push_back(closure.modules[i].name);
    return result;
}

TEST(ClosureTest, DiamondsAndCyclesEndWithEachModuleOnceAndEachFileReadOnce) {
    FakeFiles files;
    // The library needs a and b; both need c; c needs the library again, and
    // b needs itself under another case.
    files.put(kFolder, "a.dll", dll({"c.dll"}));
    // Both names differ in case from modules already known by then, so the walk has to match them
    // without case. Neither spelling is filed, and a fresh look-up would count them as missing.
    files.put(kFolder, "b.dll", dll({"C.DLL", "B.dll"}));
    files.put(kFolder, "c.dll", dll({"ORVIZIL_CAM.dll"}));
    const Closure closure = walk(files, dll({"a.dll", "b.dll"}));

    // The library has index 0, its own imports follow in their order, and c.dll comes last, one
    // level further down.
    EXPECT_EQ(names(closure, {0, 1, 2, 3}), (std::vector<std::string>{"ORVIZIL_CAM.dll", "a.dll", "b.dll", "c.dll"}));
    ASSERT_EQ(closure.modules.size(), 4u);
    EXPECT_FALSE(closure.cut);
    const ClosureModule& c = module(closure, "c.dll");
    // Two steps from the library, by way of a.dll or b.dll. The import of the library by c.dll
    // closes a circle and must not start the walk again.
    EXPECT_EQ(c.depth, 2u);
    EXPECT_EQ(names(closure, c.importers), (std::vector<std::string>{"a.dll", "b.dll"}));
    EXPECT_EQ(names(closure, c.children), std::vector<std::string>{"ORVIZIL_CAM.dll"});
    EXPECT_EQ(names(closure, module(closure, "b.dll").children), (std::vector<std::string>{"c.dll", "b.dll"}));
    EXPECT_EQ(c.place, DllPlace::Folder);
    EXPECT_EQ(c.path, u"C:\\app\\c.dll");
    for (const auto& [path, count] : files.reads) EXPECT_EQ(count, 1) << std::string(path.begin(), path.end());
}

TEST(ClosureTest, TheWalkIsBoundedInDepthModulesAndEntries) {
    {
        SCOPED_TRACE("a chain deeper than the bound");
        FakeFiles files;
        // Each DLL imports the next, so dN.dll lies at depth N. The walk keeps d16.dll but not the
        // d17.dll it imports, which makes 17 modules with the library.
        for (int i = 1; i <= 20; ++i) {
            files.put(kFolder, "d" + std::to_string(i) + ".dll", dll({"d" + std::to_string(i + 1) + ".dll"}));
        }
        const Closure closure = walk(files, dll({"d1.dll"}));
        EXPECT_TRUE(closure.cut);
        ASSERT_EQ(closure.modules.size(), kMaxClosureDepth + 1);
        EXPECT_EQ(closure.modules.back().name, "d16.dll");
        EXPECT_EQ(closure.modules.back().depth, kMaxClosureDepth);
    }
    {
        SCOPED_TRACE("more modules than the bound");
        FakeFiles files;
        std::vector<DllRequest> many;
        // None of these files exist. Missing DLLs take up places in the module list as well, so
        // the bound holds for them too.
        for (int i = 0; i < 300; ++i) many.emplace_back("m" + std::to_string(i) + ".dll");
        const Closure closure = walk(files, dll(many));
        EXPECT_TRUE(closure.cut);
        EXPECT_EQ(closure.modules.size(), kMaxClosureModules);
        EXPECT_EQ(files.reads.size(), 2 * (kMaxClosureModules - 1)) << "each missing one looked for in both folders";
    }
    {
        SCOPED_TRACE("more entries than the bound");
        // Each DLL imports 65536 functions of one missing DLL: 65537 entries.
        std::vector<std::string> functions(65536, "#1");
        FakeFiles files;
        std::vector<DllRequest> heavy;
        for (int i = 0; i < 20; ++i) {
            heavy.emplace_back("h" + std::to_string(i) + ".dll");
            files.put(kFolder, heavy.back().name, dll({{"k.dll", functions}}));
        }
        const Closure closure = walk(files, dll(heavy));
        EXPECT_TRUE(closure.cut);
        // The library's 20 entries and 16 DLLs' reach the bound of 4 x 262144; nothing more is read.
        EXPECT_EQ(closure.modules.size(), 17u);
        EXPECT_EQ(files.reads.size(), 16u);
    }
}

TEST(ClosureTest, EachDllIsFoundAsTheLoaderFindsIt) {
    FakeFiles files;
    ImageRequest x86 = dll({"never-followed.dll"});
    // Machine type and header format go together: a 32-bit image has both changed. The 64-bit
    // bitness.dll in the system folder would fit, but it comes later in the search.
    x86.machine = 0x014C;
    x86.pe32Plus = false;
    files.put(kFolder, "bitness.dll", x86);
    files.put(kSystem, "bitness.dll", dll({}));
    // A decoy beside the program; the last line of the test checks that its path was never tried.
    files.put(kFolder, "KERNEL32.dll", dll({}));
    files.put(kSystem, "KERNEL32.dll", dll({}));
    files.put(kSystem, "system.dll", dll({}));
    // The library asks this DLL for \"Unjudged\", which it does not export. With no manifest to
    // name a version, that must not be reported as missing. Its own import, msvcr90.dll, is not in
    // the store.
    files.put(kStore, "msvcp90.dll", dll({"msvcr90.dll"}, {"Present"}));
    const Closure closure = walk(files, dll({"bitness.dll",
                                             "KERNEL32.dll",
                                             "system.dll",
                                             "absent.dll",
                                             {"msvcp90.dll", {"Unjudged"}},
                                             "api-ms-win-core-synch-l1-2-0.dll",
                                             "api-ms-win-camsub-l1-1-0.dll"}));
    struct Case {
        const char* name;
        DllPlace place;
        std::u16string path;
        // Zero when no file was read for the module, since the machine type comes from the image
        // itself.
        std::uint16_t machine;
    };
    for (const Case& c : {
             // The first file found decides, even one of the other bitness.
             Case{"bitness.dll", DllPlace::Folder, u"C:\\app\\bitness.dll", 0x014C},
             // KnownDLLs come from the system folder whatever lies beside the program.
             Case{"KERNEL32.dll", DllPlace::KnownDll, u"C:\\windows\\system32\\KERNEL32.dll", 0x8664},
             Case{"system.dll", DllPlace::SystemFolder, u"C:\\windows\\system32\\system.dll", 0x8664},
             Case{"absent.dll", DllPlace::Missing, u"", 0},
             // Side-by-side run-times come from the store, or are unverified, never missing.
             Case{"msvcp90.dll", DllPlace::SideBySide, std::u16string(kStore) + u"\\msvcp90.dll", 0x8664},
             Case{"msvcr90.dll", DllPlace::SideBySideUnverified, u"", 0},
             Case{"api-ms-win-core-synch-l1-2-0.dll", DllPlace::ApiSet, u"", 0},
             Case{"api-ms-win-camsub-l1-1-0.dll", DllPlace::ApiSetUnknown, u"", 0},
         }) {
        SCOPED_TRACE(c.name);
        const ClosureModule& found = module(closure, c.name);
        EXPECT_EQ(found.place, c.place);
        EXPECT_EQ(found.path, c.path);
        EXPECT_EQ(found.machine, c.machine);
        // Wrapped in a string_view to compare the text; two plain C strings would be compared by
        // address. msvcr90.dll is one level deeper because only msvcp90.dll imports it.
        EXPECT_EQ(found.depth, c.name == std::string_view("msvcr90.dll") ? 2u : 1u);
    }
    // Which version a manifest names is not known: its functions are not judged.
    EXPECT_TRUE(closure.missingFunctions.empty());
    // A module of the other bitness is not followed: it cannot be loaded at all.
    EXPECT_TRUE(module(closure, "bitness.dll").children.empty());
    EXPECT_EQ(files.reads.count(u"C:\\app\\KERNEL32.dll"), 0u);
}

TEST(ClosureTest, ImportedFunctionsAreLookedUpThroughForwarders) {
    FakeFiles files;
    // Ordinals follow the order of this list from 1: Open is 1, the nameless export 2, Fwd 3, and
    // ByOrdinal is the last with 7. Hence \"#3\" goes through the forwarder to other.dll, and
    // \"#9\" finds nothing.
    files.put(kFolder, "helper.dll",
              dll({}, {"Open", "#", "Fwd=other.Target", "Loop=helper.Loop", "ToApi=api-ms-win-core-x-l1-1-0.Any",
                       "Far=other.Nothing", "ByOrdinal=other.#1"}));
    files.put(kFolder, "other.dll", dll({}, {"Target"}));
    // Six of the ten are found or not judged: ToApi ends in an API set, which has no file to look
    // into. The other four must come out in the order of the imports.
    const Closure closure = walk(
        files, dll({{"helper.dll", {"Open", "#2", "#3", "Fwd", "Gone", "#9", "Loop", "ToApi", "Far", "ByOrdinal"}}}));

    struct Expected {
        // `function` is what the importer asked for; `lacking` and `lackingFunction` say where the
        // search ended. For Far they differ: helper.dll has it, but its forwarder leads to
        // other.dll, which has no Nothing.
        pe::ImportedFunction function;
        std::string lacking;
        pe::ImportedFunction lackingFunction;
        bool loop;
    };
    const std::vector<Expected> expected{
        {{"Gone", 0}, "helper.dll", {"Gone", 0}, false},
        {{"", 9}, "helper.dll", {"", 9}, false},
        {{"Loop", 0}, "helper.dll", {"Loop", 0}, true},
        {{"Far", 0}, "other.dll", {"Nothing", 0}, false},
    };
    // Stops the test on a wrong count, since the loop indexes both lists with the same i.
    ASSERT_EQ(closure.missingFunctions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const MissingFunction& missing = closure.missingFunctions[i];
        EXPECT_EQ(closure.modules[missing.importer].name, "ORVIZIL_CAM.dll");
        // The provider stays the DLL named in the import, even for Far, where another module lacks
        // the function.
        EXPECT_EQ(closure.modules[missing.provider].name, "helper.dll");
        EXPECT_EQ(missing.function, expected[i].function);
        EXPECT_EQ(closure.modules[missing.lacking].name, expected[i].lacking);
        EXPECT_EQ(missing.lackingFunction, expected[i].lackingFunction);
        EXPECT_EQ(missing.forwarderLoop, expected[i].loop);
        EXPECT_FALSE(missing.delayLoaded);
    }
    // The loader loads what the forwarders name: they belong to the closure.
    EXPECT_EQ(names(closure, module(closure, "helper.dll").children),
              (std::vector<std::string>{"other.dll", "helper.dll", "api-ms-win-core-x-l1-1-0.dll"}));
}

// kernel32's forwarders name NTDLL before kernel32's own import of
// ntdll.dll is followed: the module is shown as the import spells it.
TEST(ClosureTest, AModuleIsNamedAsAnImportSpellsItNotAsAForwarderDoes) {
    FakeFiles files;
    files.put(kSystem, "kernel32.dll", dll({{"ntdll.dll", {"RtlAllocateHeap"}}}, {"HeapAlloc=NTDLL.RtlAllocateHeap"}));
    // Filed in the forwarder's spelling, which the walk asks for first. There is no ntdll.dll in
    // lower case, so the later import has to join the module already read, changing its name and
    // path, not look for a file again.
    files.put(kSystem, "NTDLL.dll", dll({}, {"RtlAllocateHeap"}));
    files.put(kFolder, "ONLY.dll", dll({}, {"Target"}));
    files.put(kFolder, "helper.dll", dll({}, {"Fwd=ONLY.Target"}));
    const Closure closure = walk(files, dll({{"kernel32.dll", {"HeapAlloc"}}, {"helper.dll", {"Fwd"}}}));

    EXPECT_TRUE(closure.missingFunctions.empty());
    const ClosureModule& ntdll = module(closure, "ntdll.dll");
    EXPECT_EQ(ntdll.path, std::u16string(kSystem) + u"\\ntdll.dll");
    // Not a known DLL here: the rule lists only kernel32.dll, so this one is found by the ordinary
    // search through the folders.
    EXPECT_EQ(ntdll.place, DllPlace::SystemFolder);
    // Named by a forwarder alone, a module keeps the forwarder's spelling.
    EXPECT_EQ(module(closure, "ONLY.dll").path, std::u16string(kFolder) + u"\\ONLY.dll");
}

TEST(ClosureTest, DelayLoadedModulesAndFunctionsAreMarked) {
    FakeFiles files;
    files.put(kFolder, "late.dll", dll({"after-late.dll"}, {"Present"}));
    files.put(kFolder, "both.dll", dll({}));
    files.put(kFolder, "after-late.dll", dll({}));
    ImageRequest library = dll({"both.dll"});
    // Present and Absent differ in that late.dll exports only the first. both.dll stands in both
    // import tables, and the static one must win.
    library.delayImports = {{"late.dll", {"Present", "Absent"}}, {"gone.dll", {"Later"}}, {"both.dll"}};
    const Closure closure = walk(files, library);

    EXPECT_TRUE(module(closure, "late.dll").delayLoaded);
    EXPECT_TRUE(module(closure, "gone.dll").delayLoaded);
    EXPECT_EQ(module(closure, "gone.dll").place, DllPlace::Missing);
    EXPECT_TRUE(module(closure, "after-late.dll").delayLoaded) << "needed only once late.dll is loaded";
    EXPECT_FALSE(module(closure, "both.dll").delayLoaded) << "imported statically as well";
    // Only Absent is listed. Later is not, because gone.dll is missing as a whole and its
    // functions are not reported one by one.
    ASSERT_EQ(closure.missingFunctions.size(), 1u);
    EXPECT_EQ(closure.missingFunctions[0].function, (pe::ImportedFunction{"Absent", 0}));
    EXPECT_TRUE(closure.missingFunctions[0].delayLoaded);
}

// A module is delay-loaded when no path of static imports (and of the
// forwarders they go through) leads to it from the library, whatever order
// the walk met the paths in.
TEST(ClosureTest, WhatIsDelayLoadedIsDecidedOverEveryPath) {
    // Each case lists every module but the library in exactly one of the two name lists; the count
    // at the end relies on that.
    const struct {
        const char* name;
        std::map<std::string, ImageRequest> dlls;
        ImageRequest library;
        std::vector<std::string> delayLoaded;
        std::vector<std::string> loadedAtOnce;
    } cases[] = {
        {"a static path met after the delay-loaded one",
         // b.dll, imported statically, leads to late.dll through c.dll, which
         // the walk reaches only after it has gone below late.dll.
         {{"b.dll", dll({"c.dll"})},
          {"c.dll", dll({"late.dll"})},
          {"late.dll", dll({"deep.dll"})},
          {"deep.dll", dll({"deeper.dll"})},
          {"deeper.dll", dll({})}},
         [] {
             ImageRequest library = dll({"b.dll"});
             // late.dll is met at depth 1 as delay-loaded, and only later through b.dll and c.dll.
             // Its mark must then go, and with it those of deep.dll and deeper.dll, which were
             // reached from it before.
             library.delayImports = {{"late.dll"}};
             return library;
         }(),
         {},
         {"b.dll", "late.dll", "c.dll", "deep.dll", "deeper.dll"}},
        {"only through a delay-loaded DLL's own imports",
         {{"late.dll", dll({"helper.dll"})}, {"helper.dll", dll({"deep.dll"})}, {"deep.dll", dll({})}},
         [] {
             ImageRequest library = dll({});
             // helper.dll and deep.dll are imported statically, but by a module that is itself
             // loaded late, so the mark is handed down to them.
             library.delayImports = {{"late.dll"}};
             return library;
         }(),
         {"late.dll", "helper.dll", "deep.dll"},
         {}},
        {"a forwarder of a delay import",
         {{"static.dll", dll({}, {"Now", "Later=forwarded.Target"})}, {"forwarded.dll", dll({}, {"Target"})}},
         [] {
             ImageRequest library = dll({{"static.dll", {"Now"}}});
             // static.dll is loaded at once for Now. Its forwarder to forwarded.dll is followed
             // only when Later is first called, so the two modules end with different marks.
             library.delayImports = {{"static.dll", {"Later"}}};
             return library;
         }(),
         {"forwarded.dll"},
         {"static.dll"}},
        {"a forwarder of a static import from a delay-loaded DLL",
         {{"static.dll", dll({}, {"Now", "Later=forwarded.Target"})},
          {"forwarded.dll", dll({}, {"Target"})},
          {"late.dll", dll({{"static.dll", {"Later"}}})}},
         [] {
             // A static path leads to static.dll, yet only late.dll asks for Later. A forwarder
             // therefore has to be judged by the import that uses it: passing the mark from module
             // to module would wrongly count forwarded.dll as loaded at once.
             ImageRequest library = dll({{"static.dll", {"Now"}}});
             library.delayImports = {{"late.dll"}};
             return library;
         }(),
         {"late.dll", "forwarded.dll"},
         {"static.dll"}},
        {"a forwarder of a static import",
         {{"static.dll", dll({}, {"Now=forwarded.Target"})}, {"forwarded.dll", dll({}, {"Target"})}},
         [] {
             ImageRequest library = dll({{"static.dll", {"Now"}}});
             // The delay import alone would mark forwarded.dll, but the static import of Now needs
             // it through the forwarder, and that path decides.
             library.delayImports = {{"forwarded.dll", {"Target"}}};
             return library;
         }(),
         {},
         {"static.dll", "forwarded.dll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        for (const auto& [name, request] : c.dlls) files.put(kFolder, name, request);
        const Closure closure = walk(files, c.library);
        for (const std::string& name : c.delayLoaded) EXPECT_TRUE(module(closure, name).delayLoaded) << name;
        for (const std::string& name : c.loadedAtOnce) EXPECT_FALSE(module(closure, name).delayLoaded) << name;
        // One for the library, the rest from the two lists, so a module the case does not name is
        // caught too.
        EXPECT_EQ(closure.modules.size(), 1 + c.delayLoaded.size() + c.loadedAtOnce.size());
    }
}

TEST(ClosureTest, DllsOfTheAssembliesAManifestNamesComeFromTheStoreOrAreUnverifiedNeverMissing) {
    const auto manifest = [](std::string dependencies) {
        return "<?xml version='1.0' encoding='UTF-8'?><assembly xmlns='urn:schemas-microsoft-com:asm.v1' "
               "manifestVersion='1.0'>" +
               dependencies + "</assembly>";
    };
    const auto dependency = [](std::string name, std::string version, std::string token) {
        return "<dependency><dependentAssembly><assemblyIdentity type='win32' name='" + name + "' version='" + version +
               "' processorArchitecture='amd64' publicKeyToken='" + token + "'/></dependentAssembly></dependency>";
    };
    const std::string crt = dependency("Microsoft.VC90.CRT", "9.0.21022.8", "1fc8b3b9a1e18e3b");
    // A folder other than kStore, so the expected paths show which entry of the store was used:
    // msvcr90.dll and msvcm90.dll come from here, msvcp90.dll from kStore.
    const std::u16string crtFolder = u"C:\\windows\\WinSxS\\amd64_microsoft.vc90.crt_9";
    FakeFiles files;
    files.store("Microsoft.VC90.CRT", crtFolder, "msvcr90.dll", dll({}, {"printf"}));
    files.put(kStore, "msvcp90.dll", dll({}));
    files.store("Microsoft.VC90.CRT", crtFolder, "msvcm90.dll", dll({}));
    // plain.dll has no manifest: the library's stays in force while it is loaded.
    files.put(kFolder, "plain.dll", dll({"msvcm90.dll"}));
    // A copy beside the program does not count: the store comes first.
    files.put(kFolder, "msvcr90.dll", dll({}));
    files.put(kSystem, "comctl32.dll", dll({}));
    // helper.dll names the run-time only; odd.dll has a manifest that cannot be read.
    ImageRequest helper = dll({"msvcp90.dll", "absent.dll", "odd.dll"});
    // Its own manifest replaces the library's for its imports. That is why absent.dll is plainly
    // missing: under the library's manifest, Vendor.Tools might have held it and it would be
    // unverified.
    helper.manifest = manifest(crt);
    files.put(kFolder, "helper.dll", helper);
    ImageRequest odd = dll({"gone.dll", "msvcr80.dll"});
    // The elements are never closed, so no assembly can be read from it. Any of them might hold
    // the DLLs that odd.dll imports, which leaves gone.dll unverified, not missing.
    odd.manifest = "<assembly><dependency>";
    files.put(kFolder, "odd.dll", odd);

    ImageRequest library =
        dll({{"msvcr90.dll", {"printf"}}, "comctl32.dll", "mfc90u.dll", "tools.dll", "helper.dll", "plain.dll"});
    // Names four assemblies to give four outcomes: the run-time is in the store, the controls fall
    // back to the system folder, and neither MFC nor Vendor.Tools can be verified, the first
    // because the store lacks it.
    library.manifest = manifest(crt + dependency("Microsoft.Windows.Common-Controls", "6.0.0.0", "6595b64144ccf1df") +
                                dependency("Microsoft.VC90.MFC", "9.0.21022.8", "1fc8b3b9a1e18e3b") +
                                dependency("Vendor.Tools", "1.0.0.0", "0123456789abcdef"));
    const Closure closure = walk(files, library);

    struct Case {
        const char* name;
        DllPlace place;
        StoreReason reason;
        std::string assembly;
        std::u16string path;
        // The module whose manifest was in force for the import, not always the importer:
        // msvcm90.dll is imported by plain.dll, but the library's manifest decides.
        std::string manifestOwner = "ORVIZIL_CAM.dll";
    };
    for (const Case& c : {
             Case{"msvcr90.dll", DllPlace::SideBySide, StoreReason::Manifest, "Microsoft.VC90.CRT",
                  crtFolder + u"\\msvcr90.dll"},
             Case{"msvcp90.dll", DllPlace::SideBySide, StoreReason::Manifest, "Microsoft.VC90.CRT",
                  std::u16string(kStore) + u"\\msvcp90.dll", "helper.dll"},
             Case{"msvcm90.dll", DllPlace::SideBySide, StoreReason::Manifest, "Microsoft.VC90.CRT",
                  crtFolder + u"\\msvcm90.dll"},
             // The store lacks the controls of version 6: the system folder's copy is found, no stop.
             Case{"comctl32.dll", DllPlace::SystemFolder, StoreReason::None, "",
                  u"C:\\windows\\system32\\comctl32.dll"},
             Case{"mfc90u.dll", DllPlace::SideBySideUnverified, StoreReason::Manifest, "Microsoft.VC90.MFC", u""},
             // The files of an assembly unknown to the doctor are not known: it may hold any DLL.
             Case{"tools.dll", DllPlace::SideBySideUnverified, StoreReason::Manifest, "Vendor.Tools", u""},
             // No assembly that helper.dll's manifest names holds it.
             Case{"absent.dll", DllPlace::Missing, StoreReason::None, "", u"", "helper.dll"},
             Case{"gone.dll", DllPlace::SideBySideUnverified, StoreReason::UnreadableManifest, "", u"", "odd.dll"},
             Case{"msvcr80.dll", DllPlace::SideBySideUnverified, StoreReason::UnreadableManifest, "", u"", "odd.dll"},
         }) {
        SCOPED_TRACE(c.name);
        const ClosureModule& found = module(closure, c.name);
        EXPECT_EQ(found.place, c.place);
        EXPECT_EQ(found.storeReason, c.reason);
        // Without an assembly the name counts as empty, which the cases with no assembly expect.
        EXPECT_EQ(found.assembly ? found.assembly->name : "", c.assembly);
        EXPECT_EQ(found.path, c.path);
        if (c.place != DllPlace::SystemFolder) {
            EXPECT_EQ(closure.modules[found.manifestOwner].name, c.manifestOwner);
        }
    }
    // The version comes from the manifest's text; the store's folder name does not hold it.
    EXPECT_EQ(module(closure, "msvcr90.dll").assembly->version, "9.0.21022.8");
    // The stored msvcr90.dll exports printf and the copy beside the program does not, so looking
    // the function up in the wrong one would show here.
    EXPECT_TRUE(closure.missingFunctions.empty());
    EXPECT_EQ(files.reads.count(u"C:\\app\\msvcr90.dll"), 0u);
    for (const auto& [path, count] : files.reads) EXPECT_EQ(count, 1) << std::string(path.begin(), path.end());
}

}  // namespace
}  // namespace camsub::doctor::test
