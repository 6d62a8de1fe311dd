// The embedded manifest's dependencies: what a linker or a hand writes is
// read, whatever is not a manifest this reader understands is refused.

#include <gtest/gtest.h>

#include "doctor/side_by_side.h"
#include "pe/manifest.h"
#include "pe/pe_image.h"

namespace camsub::doctor::test {
namespace {

// Fields are name, version, architecture and public key token. This identity must stay in step
// with kCrtDependency, which spells out the same one as XML, because the reading test compares the
// two.
const pe::AssemblyIdentity kCrt{"Microsoft.VC90.CRT", "9.0.21022.8", "x86", "1fc8b3b9a1e18e3b"};
const pe::AssemblyIdentity kControls{"Microsoft.Windows.Common-Controls", "6.0.0.0", "*", "6595b64144ccf1df"};

// Also the raw material of the refusal test, which searches this text for exact fragments such as
// the quoted version. Changing the spelling or spacing here means changing those fragments too.
constexpr char kCrtDependency[] =
    R"(<dependency><dependentAssembly><assemblyIdentity type="win32" name="Microsoft.VC90.CRT" )"
    R"(version="9.0.21022.8" processorArchitecture="x86" publicKeyToken="1fc8b3b9a1e18e3b"/>)"
    R"(</dependentAssembly></dependency>)";

// Wraps the content in a root element that declares the manifest namespace and version. The
// closing tag is 11 characters long, a length the refusal test relies on to cut it off.
std::string assembly(std::string_view inside) {
    return R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)" + std::string(inside) +
           "</assembly>";
}

// Each case pairs a manifest text with the identities expected from it, in document order. The
// cases also fix what must not count: a dependency tag inside a comment, an identity outside a
// dependency, and an assembly whose type is not win32. Differences of form, such as quoting,
// attribute order, namespace prefixes or the letter case of the key and the type, must still give
// an identity equal to kCrt.
TEST(ManifestTest, ReadsTheDependenciesOfWhatLinkersAndHandsWrite) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<pe::AssemblyIdentity> dependencies;
    };
    const std::vector<Case> cases{
        {"as the linker writes it, with declaration and byte order mark",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n" +
             assembly(std::string("\r\n  <trustInfo><security/></trustInfo>\r\n  ") + kCrtDependency + "\r\n"),
         {kCrt}},
        {"no dependency", assembly("<trustInfo/>"), {}},
        {"several dependencies, in their order, comments anywhere",
         assembly(std::string("<!-- the run-time <dependency> -->") + kCrtDependency +
                  "<dependency><!-- controls --><dependentAssembly>"
                  "<assemblyIdentity type='win32' name='Microsoft.Windows.Common-Controls' version='6.0.0.0' "
                  "processorArchitecture='*' publicKeyToken='6595b64144ccf1df' language='*'/>"
                  "</dependentAssembly></dependency>"),
         {kCrt, kControls}},
        {"attributes in any order and quoting, white space around '=', upper-case key",
         assembly("<dependency>\n<dependentAssembly>\n<assemblyIdentity\n\tpublicKeyToken = \"1FC8B3B9A1E18E3B\"\n"
                  "\tprocessorArchitecture='x86' version=\"9.0.21022.8\" name='Microsoft.VC90.CRT'\n\ttype=\"Win32\">"
                  "</assemblyIdentity>\n</dependentAssembly>\n</dependency>"),
         {kCrt}},
        {"namespace prefixes",
         R"(<asmv1:assembly xmlns:asmv1="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)"
         R"(<asmv1:dependency><asmv1:dependentAssembly><asmv1:assemblyIdentity type="win32" )"
         R"(name="Microsoft.VC90.CRT" version="9.0.21022.8" processorArchitecture="x86" )"
         R"(publicKeyToken="1fc8b3b9a1e18e3b"/></asmv1:dependentAssembly></asmv1:dependency></asmv1:assembly>)",
         {kCrt}},
        {"a private assembly: no key, no architecture",
         assembly(R"(<dependency><dependentAssembly><assemblyIdentity type="win32" name="Vendor.Tools" )"
                  R"(version="1.2.3.4"/></dependentAssembly></dependency>)"),
         {{"Vendor.Tools", "1.2.3.4", "", ""}}},
        {"an assembly that is not win32 holds no DLL for the loader",
         assembly(R"(<dependency><dependentAssembly><assemblyIdentity name="Vendor.Managed" version="1.0.0.0" )"
                  R"(processorArchitecture="msil"/></dependentAssembly></dependency>)") +
             "",
         {}},
        {"an identity elsewhere is the manifest's own, not a dependency",
         assembly(R"(<assemblyIdentity type="win32" name="Vendor.Library" version="1.0.0.0"/>)"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::vector<pe::AssemblyIdentity>> read = pe::readManifestDependencies(c.text);
        // An empty list is a successful read, so success is checked apart from the content. The
        // assertion ends the test on failure, which keeps the next line from dereferencing an
        // empty optional.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.dependencies);
    }
}

// The broken texts are mostly made from one good manifest with a single change, so that a refusal
// can be put down to that change. The unchanged text is not tested here; that a manifest with this
// dependency is readable is shown by the test above.
TEST(ManifestTest, RefusesWhatItCannotReadRatherThanGuess) {
    const std::string good = assembly(kCrtDependency);
    const auto replaced = [&](std::string_view from, std::string_view to) {
        // Only the first occurrence is replaced, and a fragment that does not occur makes replace
        // throw std::out_of_range, so a stale fragment cannot pass unnoticed as an unchanged text.
        // "Microsoft" first matches in the assembly's name, since the namespace spells it in lower
        // case.
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    std::string utf16;
    // The text is plain ASCII, so a zero byte after each character gives little-endian UTF-16: 'a'
    // becomes 61 00. The case below puts the matching byte order mark in front.
    for (char c : good) utf16 += {c, '\0'};
    struct Case {
        const char* name;
        std::string text;
    };
    // Some cases depend on exact sizes. Cutting 11 characters removes just the root's closing tag.
    // The oversized text holds as many spaces as the byte cap allows, so the root element around
    // them pushes it over. The version part 70000 lies above 65535, the largest 16-bit value. The
    // zero byte case passes its length of 10 explicitly, because a string built from the bare
    // literal would end after "Micro".
    const std::vector<Case> cases{
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"the root never closed", good.substr(0, good.size() - 11)},
        {"a comment without end", good + "<!-- and so on"},
        {"oversized", assembly(std::string(pe::kMaxManifestBytes, ' '))},
        {"UTF-16", "\xFF\xFE" + utf16},
        {"not a manifest", "<html><body/></html>"},
        {"two roots", good + good},
        {"tags crossed", replaced("</dependentAssembly></dependency>", "</dependency></dependentAssembly>")},
        {"a document type", "<!DOCTYPE assembly [<!ENTITY e 'x'>]>" + good},
        {"an unknown entity", replaced("Microsoft.VC90.CRT", "Microsoft.&e;")},
        {"an unquoted value", replaced("version=\"9.0.21022.8\"", "version=9.0.21022.8")},
        {"quotes that do not pair", replaced("version=\"9.0.21022.8\"", "version=\"9.0.21022.8'")},
        {"attributes not set apart", replaced("\" version=", "\"version=")},
        {"an attribute twice", replaced("version=\"9.0.21022.8\"", "version=\"9.0.21022.8\" version=\"9.0.0.0\"")},
        {"no name", replaced("name=\"Microsoft.VC90.CRT\"", "")},
        {"a name that would be a path", replaced("Microsoft.VC90.CRT", "..\\..\\Windows")},
        {"a name with a wildcard", replaced("Microsoft.VC90.CRT", "Microsoft.*")},
        {"a version of three parts", replaced("9.0.21022.8", "9.0.21022")},
        {"a version part too large", replaced("9.0.21022.8", "9.0.70000.8")},
        {"a key of the wrong length", replaced("1fc8b3b9a1e18e3b", "1fc8b3b9")},
        {"a key that is no hex", replaced("1fc8b3b9a1e18e3b", "1fw1i1e2o3s17u6k")},
        {"a dependency without identity", assembly("<dependency><dependentAssembly></dependentAssembly></dependency>")},
        {"a dependency with two identities",
         replaced("</dependentAssembly>",
                  "<assemblyIdentity type=\"win32\" name=\"Other\" version=\"1.0.0.0\"/></dependentAssembly>")},
        {"a zero byte", replaced("Microsoft", std::string("Micro\0soft", 10))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(pe::readManifestDependencies(c.text).has_value());
    }
    std::string many;
    // The loop runs up to and including the cap, which makes one dependency more than allowed.
    for (std::size_t i = 0; i <= pe::kMaxDependentAssemblies; ++i) many += kCrtDependency;
    EXPECT_FALSE(pe::readManifestDependencies(assembly(many)).has_value()) << "more dependencies than the cap";
}

// Folder names consist of architecture, name, key, version, culture and a hash, joined by
// underscores. The list is out of order on purpose and mixes three usable x86 folders with near
// misses: another architecture, another key, a longer assembly name and a version that does not
// parse.
TEST(SideBySideTest, StoreFoldersOfAnAssemblyTheVersionAskedForFirstThenTheNewest) {
    const std::vector<std::string> store{
        "x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_9.0.30729.6161_none_50934f2ebcb7eb57",
        "x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_9.0.21022.8_none_bcb86ed6ac711f91",
        "x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_9.0.30729.9518_none_508e07c4bcbd8f47",
        "amd64_microsoft.vc90.crt_1fc8b3b9a1e18e3b_9.0.30729.6161_none_08e61857a83bc251",
        "x86_microsoft.vc90.crt_0000000000000000_9.0.30729.6161_none_deadbeef",
        "x86_microsoft.vc90.crt.resources_1fc8b3b9a1e18e3b_9.0.30729.6161_en-us_deadbeef",
        "x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_not.a.version_none_deadbeef",
    };
    // 9.0.21022.8 is the version asked for, so store[1] leads although it is the oldest. The
    // others follow in descending order: 9.0.30729.9518 is store[2] and 9.0.30729.6161 is
    // store[0]. The four near misses are left out.
    EXPECT_EQ(storeFoldersOf(kCrt, pe::kMachineI386, store), (std::vector<std::string>{store[1], store[2], store[0]}));
    // Another version than any stored: the newest first. A "*" architecture is the process's.
    pe::AssemblyIdentity anyVersion = kCrt;
    // This version is lower than each stored one and equal to none, so no folder can lead as an
    // exact match.
    anyVersion.version = "9.0.1.1";
    anyVersion.architecture = "*";
    // The amd64 process turns "*" into the amd64 prefix, which leaves store[3] as the single
    // match.
    EXPECT_EQ(storeFoldersOf(anyVersion, pe::kMachineAmd64, store), std::vector<std::string>{store[3]});
    // The prefix is in lower case and stops before the version, so it covers every version of the
    // assembly. The underscore straight after the name is what keeps "crt.resources" from matching
    // "crt".
    EXPECT_EQ(storeFolderPrefix(anyVersion, pe::kMachineI386), "x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_");
    // A private assembly is never in the store.
    EXPECT_TRUE(storeFoldersOf({"Vendor.Tools", "1.0.0.0", "x86", ""}, pe::kMachineI386, store).empty());
}

// Two lookups in opposite directions: from an assembly to the DLLs it may hold, and from a DLL to
// the run-time assembly it comes from. They are not mirror images: the controls assembly may hold
// comctl32.dll, yet that DLL leads back to no run-time assembly. For an unfamiliar assembly the
// first lookup answers yes, so "may hold" is not proof.
TEST(SideBySideTest, KnownAssembliesSayWhichDllsTheyHold) {
    EXPECT_TRUE(assemblyMayHold(kCrt, "MSVCR90.dll"));
    EXPECT_FALSE(assemblyMayHold(kCrt, "kernel32.dll"));
    EXPECT_TRUE(assemblyMayHold(kControls, "comctl32.dll"));
    EXPECT_FALSE(assemblyMayHold(kControls, "msvcr90.dll"));
    EXPECT_TRUE(assemblyMayHold({"Vendor.Tools", "1.0.0.0", "", ""}, "anything.dll")) << "its files are not known";
    EXPECT_EQ(runtimeAssemblyOf("msvcp80.dll")->name, "Microsoft.VC80.CRT");
    EXPECT_EQ(runtimeAssemblyOf("msvcr90d.dll")->name, "Microsoft.VC90.DebugCRT");
    EXPECT_FALSE(runtimeAssemblyOf("msvcr100.dll").has_value());
    EXPECT_FALSE(runtimeAssemblyOf("comctl32.dll").has_value()) << "the system folder holds it too";
}

}  // namespace
}  // namespace camsub::doctor::test
