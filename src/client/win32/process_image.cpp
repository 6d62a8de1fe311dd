#include "client/win32/process_image.h"

#include <windows.h>

#include <psapi.h>

#include <cstdint>

namespace camsub::client {
namespace {

// Another process's image: offsets from its base, up to its size.
class ProcessImage final : public pe::ByteSource {
public:
    ProcessImage(HANDLE process, std::uintptr_t base, std::uint64_t size)
        : process_(process), base_(base), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        SIZE_T done = 0;
        return ::ReadProcessMemory(process_, reinterpret_cast<const void*>(base_ + offset), out.data(), out.size(),
                                   &done) != 0 &&
               done == out.size();
    }

private:
    HANDLE process_;
    std::uintptr_t base_;
    std::uint64_t size_;
};

}  // namespace

RunNoteReading readRunNoteOf(void* process) {
    // The first module of the list is the image the process was started from.
    HMODULE image = nullptr;
    DWORD needed = 0;
    MODULEINFO module{};
    if (::K32EnumProcessModulesEx(process, &image, sizeof image, &needed, LIST_MODULES_ALL) == 0 ||
        needed < sizeof image || ::K32GetModuleInformation(process, image, &module, sizeof module) == 0) {
        return {RunNoteOutcome::NoImage};
    }
    ProcessImage memory(process, reinterpret_cast<std::uintptr_t>(module.lpBaseOfDll), module.SizeOfImage);
    return readRunNote(memory);
}

}  // namespace camsub::client
