#include "platform/win32/win32_services.h"
#include "platform/win32/wide_text.h"

namespace camsub::platform::win32 {
namespace {

class Win32Library final : public Library {
public:
    explicit Win32Library(ScopedModule module) : module_(std::move(module)) {}

    ExportAddress findExport(const char* name) override { return procAddress<ExportAddress>(module_.get(), name); }

private:
    ScopedModule module_;
};

}  // namespace

// The executable's own folder and the system folders, for the library and for
// what it imports; never the current directory or PATH, where anyone who can
// write a file could plant a library of that name.
std::unique_ptr<Library> Win32LibraryLoader::load(std::u16string_view fileName) {
    ScopedModule module(::LoadLibraryExW(toWide(fileName).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    if (!module.valid()) return nullptr;
    return std::make_unique<Win32Library>(std::move(module));
}

ScopedModule loadSystemLibrary(const wchar_t* fileName) {
    return ScopedModule(::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace camsub::platform::win32
