/*
 * Wraps the loaded camera library for the worker: looking up exports, measuring how much memory
 * behind a pointer can be read, and waiting. loadCameraLibrary loads the module and hands it to
 * the object that answers those calls through the WorkerLibrary interface.
 */
#include "record/win32/worker_library.h"

#include <windows.h>

#include "winapi/library_search.h"
#include "winapi/scoped_handle.h"

namespace camsub::record::win32 {
namespace {

bool readable(const MEMORY_BASIC_INFORMATION& region) {
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // PAGE_GUARD is a flag on top of the protection, and the first touch of such a page raises an
    // exception, so it counts as unreadable.
    return region.State == MEM_COMMIT && (region.Protect & kReadable) != 0 && (region.Protect & PAGE_GUARD) == 0;
}

class Win32WorkerLibrary final : public WorkerLibrary {
public:
    explicit Win32WorkerLibrary(winapi::ScopedModule module) : module_(std::move(module)) {}

    foreign_call::ExportAddress findExport(const char* name) override {
        return reinterpret_cast<foreign_call::ExportAddress>(::GetProcAddress(module_.get(), name));
    }

    // Asks the memory manager region by region; nothing is read, so an
    // unreadable pointer is measured, never touched.
    std::size_t readableBytes(const void* at, std::size_t wanted) override {
        const auto start = reinterpret_cast<std::uintptr_t>(at);
        std::size_t found = 0;
        while (found < wanted) {
            MEMORY_BASIC_INFORMATION region{};
            if (::VirtualQuery(reinterpret_cast<const void*>(start + found), &region, sizeof region) == 0 ||
                !readable(region)) {
                break;
            }
            const std::uintptr_t regionEnd = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
            // With 0x300 bytes wanted from 0x1F00 and a region ending at 0x2000, the first pass
            // adds 0x100 and the second asks from 0x2000 on for the other 0x200. The region holds
            // the queried address, so each pass gains at least one byte.
            found += std::min<std::size_t>(regionEnd - (start + found), wanted - found);
        }
        return found;
    }

    void sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }

private:
    winapi::ScopedModule module_;
};

}  // namespace

std::unique_ptr<WorkerLibrary> loadCameraLibrary() {
    winapi::ScopedModule module = winapi::loadCameraLibrary();
    if (!module.valid()) return nullptr;
    return std::make_unique<Win32WorkerLibrary>(std::move(module));
}

}  // namespace camsub::record::win32
