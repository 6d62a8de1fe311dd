// The program's own path, as every Windows program of the project asks for it
// (winapi::modulePath): whole or not at all, also beyond MAX_PATH.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "orvizil/camsub_camera_library.h"
#include "winapi/module_path.h"
#include "winapi/scoped_handle.h"

namespace camsub::e2e {
namespace {

TEST(ModulePath, AWholePathOrNone) {
    const std::wstring own = winapi::modulePath(nullptr);
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(std::filesystem::path(own).is_absolute()) << utf8(own);
    EXPECT_EQ(std::filesystem::path(own).parent_path(), binFolder());

    const struct {
        const char* name;
        std::size_t limit;
        std::wstring expected;
    } cases[] = {
        {"room for the terminator", own.size() + 1, own},
        {"no room for the terminator: cut, so none", own.size(), L""},
        {"far too small", 1, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(winapi::modulePath(nullptr, c.limit), c.expected);
    }
}

TEST(ModulePath, BeyondMaxPath) {
    // The camera-library simulator, loaded from a folder deeper than MAX_PATH,
    // finds its own folder through the same helper: its call log lands there.
    const TestFolder folder;
    std::filesystem::path deep = folder.path();
    while (deep.native().size() <= MAX_PATH) deep /= std::wstring(60, L'd');
    std::filesystem::create_directories(deep);
    const std::filesystem::path library = deep / CAMSUB_CAMERA_LIBRARY_FILE(L);
    std::filesystem::copy_file(binFolder() / CAMSUB_CAMERA_LIBRARY_FILE(L), library);

    winapi::ScopedModule module(::LoadLibraryW(library.c_str()));
    ASSERT_TRUE(module.valid()) << "LoadLibraryW failed: " << ::GetLastError();
    EXPECT_EQ(winapi::modulePath(module.get()), library.native());
    EXPECT_EQ(winapi::modulePath(module.get(), library.native().size()), L"");
    module.reset();
    EXPECT_TRUE(std::filesystem::exists(deep / L"ORVIZIL_CAM.calls.log"));

    // remove_all gives up on the deep folders: they go one by one, deepest first,
    // so that no later test finds them.
    std::error_code error;
    std::filesystem::remove(library, error);
    std::filesystem::remove(deep / L"ORVIZIL_CAM.calls.log", error);
    for (std::filesystem::path level = deep; level != folder.path(); level = level.parent_path()) {
        EXPECT_TRUE(std::filesystem::remove(level, error)) << utf8(level.native()) << ": " << error.message();
    }
}

}  // namespace
}  // namespace camsub::e2e
