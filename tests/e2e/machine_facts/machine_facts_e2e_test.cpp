// The facts camsub-support gathers, read under Wine from folders laid out as
// an installation: the machine's, and each file's against what the build and
// coreutils' sha256sum say about the same bytes.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "camera_library_support.h"
#include "e2e_support.h"
#include "support/win32/machine_probe.h"

namespace camsub::e2e {
namespace {

using support::MachineFacts;
using support::ModuleFacts;

// "<file relative to bin> <SHA-256>" per line, written at build time.
std::map<std::wstring, std::string> expectedHashes() {
    std::map<std::wstring, std::string> hashes;
    // The stream is not checked here: a file that cannot be opened leaves the map empty, which the
    // expectation after the loop reports.
    std::ifstream file(binFolder() / L"machine-facts" / L"sha256.txt");
    std::string name;
    std::string hash;
    // Extraction splits at white space, so neither a name nor a hash may contain any. The keys get
    // backslashes to equal the paths in the case table: "a/b.dll" is stored as "a\b.dll".
    while (file >> name >> hash) {
        std::replace(name.begin(), name.end(), '/', '\\');
        // Widening char by char is right for ASCII names only. A name listed twice keeps its last
        // hash.
        hashes[std::wstring(name.begin(), name.end())] = hash;
    }
    EXPECT_FALSE(hashes.empty()) << "no hashes from the build";
    return hashes;
}

// char16_t and wchar_t are distinct types, both 16 bits wide on Windows, so the path is copied
// unit by unit to become a filesystem path.
std::u16string fileNameOf(const ModuleFacts& module) {
    return std::filesystem::path(std::wstring(module.path.begin(), module.path.end())).filename().u16string();
}

TEST(MachineFactsE2eTest, TheMachineIsThisOne) {
    const TestFolder folder;
    const MachineFacts facts = support::win32::gatherMachineFacts(folder.path().wstring());

    const std::string version = utf8(facts.windowsVersion);
    EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
    // The machine is 64-bit; a 32-bit build runs on it under WOW64.
    EXPECT_EQ(facts.machineArchitecture, u"x64");
    EXPECT_EQ(facts.programBits, kBuiltFor64Bit ? 64 : 32);
    EXPECT_EQ(facts.wow64, !kBuiltFor64Bit);
    EXPECT_EQ(facts.ansiCodePage, ::GetACP());
    EXPECT_EQ(facts.oemCodePage, ::GetOEMCP());
    EXPECT_TRUE(std::regex_match(utf8(facts.userLocale), std::regex("[a-z]+(-[A-Za-z0-9]+)*")))
        << utf8(facts.userLocale);
    EXPECT_FALSE(facts.systemLocale.empty());
}

TEST(MachineFactsE2eTest, EachFileOfTheFolderIsDescribedAndSystemDllsAreLeftOut) {
    const std::map<std::wstring, std::string> hashes = expectedHashes();
    const struct {
        const char* name;
        std::wstring library;  // relative to bin; empty: none installed
        std::vector<std::wstring> beside;
        std::vector<std::u16string> modules;
    } cases[] = {
        {"the simulator importing a system DLL",
         L"camlib\\with-system-import\\ORVIZIL_CAM.dll",
         {},
         {u"orviZILCAMSub.exe", u"ORVIZIL_CAM.dll"}},
        {"a library with a DLL of its own",
         L"machine-facts\\with-helper\\ORVIZIL_CAM.dll",
         {L"machine-facts\\with-helper\\camsub_fixture_helper.dll"},
         {u"orviZILCAMSub.exe", u"ORVIZIL_CAM.dll", u"camsub_fixture_helper.dll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TestFolder folder;
        // Maps a file's name in the test folder to its path in bin, the key of its hash. Both
        // cases install a library under the same name, so the name alone could not tell which
        // build's hash to expect.
        std::map<std::u16string, std::wstring> sources = {{u"orviZILCAMSub.exe", L"orviZILCAMSub.exe"},
                                                          {u"ORVIZIL_CAM.dll", c.library}};
        folder.copyFromBin(kSubprogram);
        folder.copyFromBin(c.library, kCameraLibrary);
        for (const std::wstring& file : c.beside) {
            const std::filesystem::path copy =
                folder.copyFromBin(file, std::filesystem::path(file).filename().wstring());
            sources[copy.filename().u16string()] = file;
        }

        const MachineFacts facts = support::win32::gatherMachineFacts(folder.path().wstring());

        std::vector<std::u16string> names;
        for (const ModuleFacts& module : facts.modules) names.push_back(fileNameOf(module));
        // Compares order and number too: the program first, then the camera library, then the DLL
        // beside it. An extra file, such as a system DLL, fails here, and sources.at below then
        // throws for its name.
        EXPECT_EQ(names, c.modules);
        for (const ModuleFacts& module : facts.modules) {
            const std::u16string name = fileNameOf(module);
            SCOPED_TRACE(utf8(name));
            const std::filesystem::path path = folder.path() / std::wstring(name.begin(), name.end());
            EXPECT_EQ(module.path, path.u16string());
            EXPECT_EQ(module.size, std::filesystem::file_size(path));
            EXPECT_EQ(module.sha256, hashes.at(sources.at(name)));
            // The value is an optional: false means that no signature was found, while an empty
            // optional would not equal false and would fail.
            EXPECT_EQ(module.signaturePresent, false);
            EXPECT_EQ(module.error, u"");
        }
        // A fatal assertion, because modules[0] is read next.
        ASSERT_FALSE(facts.modules.empty());
        EXPECT_EQ(facts.modules[0].fileVersion, CAMSUB_EXPECTED_FILE_VERSION);
        EXPECT_EQ(facts.modules[0].productName, u"orviZIL ixo");
        EXPECT_FALSE(facts.modules[0].fileDescription.empty());
    }
}

TEST(MachineFactsE2eTest, AMissingLibraryIsListedWithTheReason) {
    const TestFolder folder;
    folder.copyFromBin(kSubprogram);

    const MachineFacts facts = support::win32::gatherMachineFacts(folder.path().wstring());

    ASSERT_EQ(facts.modules.size(), 2u);
    const ModuleFacts& library = facts.modules[1];
    // The entry still gives the full path at which the library was expected.
    EXPECT_EQ(library.path, (folder.path() / kCameraLibrary).u16string());
    EXPECT_FALSE(library.size.has_value());
    EXPECT_EQ(library.sha256, "");
    // Empty, not false: with no file, whether it is signed is unknown.
    EXPECT_FALSE(library.signaturePresent.has_value());
    EXPECT_FALSE(library.error.empty());
    // The missing library leaves the program's own entry without an error.
    EXPECT_EQ(facts.modules[0].error, u"");
}

}  // namespace
}  // namespace camsub::e2e
