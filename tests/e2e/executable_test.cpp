// What Windows and an installer see of orviZILCAMSub.exe before it runs: its
// manifest and its version resource.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "winapi/scoped_handle.h"

namespace camsub::e2e {
namespace {

// Checks the built executable as a file on disk, without starting it. Both tests take their path
// from here. The manifest test maps the image as data and copies one resource out as text, while
// the version test loads the whole version block into a buffer that versionString and the
// fixed-info query then look things up in.
std::wstring subprogramPath() { return (binFolder() / kSubprogram).wstring(); }

// A failed load, a missing resource and a failed lock all come back as an empty string, so the
// caller needs one check. The text is copied because the resource memory belongs to the mapped
// image.
std::string manifestOf(const std::wstring& path) {
    const winapi::ScopedModule image(
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!image.valid()) return {};
    HRSRC resource = ::FindResourceW(image.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (!resource) return {};
    HGLOBAL loaded = ::LoadResource(image.get(), resource);
    const auto* data = static_cast<const char*>(::LockResource(loaded));
    // The resource carries no guaranteed terminator, so its length has to come from
    // SizeofResource.
    return data ? std::string(data, ::SizeofResource(image.get(), resource)) : std::string();
}

std::wstring versionString(const std::vector<char>& info, const wchar_t* key) {
    void* value = nullptr;
    UINT length = 0;
    // Only this one language and code page table is searched; a string stored under another counts
    // as missing and yields an empty result.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
    if (!::VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return {};
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(ExecutableTest, ManifestAsksForNoElevation) {
    const std::string manifest = manifestOf(subprogramPath());
    ASSERT_FALSE(manifest.empty()) << "no manifest resource";
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos)
        << manifest;
}

TEST(ExecutableTest, VersionResourceNamesTheProductAndTheBuildVersion) {
    const std::wstring path = subprogramPath();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    EXPECT_EQ(versionString(info, L"ProductName"), L"orviZIL ixo");
    EXPECT_EQ(versionString(info, L"OriginalFilename"), L"orviZILCAMSub.exe");
    EXPECT_FALSE(versionString(info, L"FileDescription").empty());
    EXPECT_EQ(versionString(info, L"FileVersion"), CAMSUB_EXPECTED_VERSION);
    EXPECT_EQ(versionString(info, L"ProductVersion"), CAMSUB_EXPECTED_VERSION);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first, hence minor before major: version 2.5 gives 0x00020005.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(CAMSUB_EXPECTED_VERSION_MINOR, CAMSUB_EXPECTED_VERSION_MAJOR));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), CAMSUB_EXPECTED_VERSION_PATCH);
}

}  // namespace
}  // namespace camsub::e2e
