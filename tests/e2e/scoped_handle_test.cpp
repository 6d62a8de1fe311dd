// The Win32 owners as the code around them relies on them.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "winapi/scoped_handle.h"

namespace camsub::winapi {
namespace {

// Code may let an owner go on its way out and read the error of an earlier call afterwards, so
// releasing must not replace that error.
TEST(ScopedHandle, ReleasingKeepsTheCallersLastError) {
    ScopedKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.valid());
    ScopedModule module(::LoadLibraryW(L"kernel32.dll"));
    ASSERT_TRUE(module.valid());

    ::SetLastError(ERROR_FILE_NOT_FOUND);
    event.reset();
    module.reset();
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(event.valid());
    EXPECT_FALSE(module.valid());
}

TEST(ScopedHandle, PutHandsTheOwnerToACreator) {
    // This owner starts with an event, so put() is also tried on one already in use. The read
    // below succeeds only if it now holds the pipe's end.
    ScopedKernelHandle read(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ScopedKernelHandle write;
    ASSERT_TRUE(::CreatePipe(read.put(), write.put(), nullptr, 0));
    ASSERT_TRUE(read.valid());
    ASSERT_TRUE(write.valid());

    DWORD written = 0;
    // Two bytes fit into the pipe's buffer, so writing before reading on one thread does not
    // block.
    ASSERT_TRUE(::WriteFile(write.get(), "ok", 2, &written, nullptr));
    char buffer[2] = {};
    DWORD got = 0;
    ASSERT_TRUE(::ReadFile(read.get(), buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "ok");
}

}  // namespace
}  // namespace camsub::winapi
