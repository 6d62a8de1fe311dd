/*
 * Opens an existing named mapping and hands out views of it. Each OS result goes straight into a
 * scoped owner and is checked before a wrapper is built, so a failure comes back as null.
 */
#include "platform/win32/win32_services.h"
#include "winapi/wide_text.h"

namespace camsub::platform::win32 {
namespace {

class Win32MappedView final : public MappedView {
public:
    explicit Win32MappedView(ScopedMappedView view) : view_(std::move(view)) {}
    void* address() const override { return view_.get(); }

private:
    // Windows keeps the mapping object alive while a view exists, so this view stays usable after
    // its Win32FileMapping is destroyed.
    ScopedMappedView view_;
};

class Win32FileMapping final : public FileMapping {
public:
    explicit Win32FileMapping(ScopedKernelHandle handle) : handle_(std::move(handle)) {}

    std::unique_ptr<MappedView> mapView(std::size_t length) override {
        // The two zeros are the high and low halves of the file offset.
        ScopedMappedView view(::MapViewOfFile(handle_.get(), FILE_MAP_ALL_ACCESS, 0, 0, length));
        if (!view.valid()) return nullptr;
        return std::make_unique<Win32MappedView>(std::move(view));
    }

private:
    ScopedKernelHandle handle_;
};

}  // namespace

std::unique_ptr<FileMapping> Win32FileMappings::open(std::u16string_view name) {
    ScopedKernelHandle handle(::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, toWide(name).c_str()));
    if (!handle.valid()) return nullptr;
    return std::make_unique<Win32FileMapping>(std::move(handle));
}

}  // namespace camsub::platform::win32
