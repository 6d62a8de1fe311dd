/*
 * Loads a library through the shared search helper and looks up its exports by name. A failed load
 * gives null, so a Win32Library always holds a valid module.
 */
#include "platform/win32/win32_services.h"
#include "winapi/wide_text.h"
#include "winapi/library_search.h"

namespace camsub::platform::win32 {
namespace {

class Win32Library final : public Library {
public:
    explicit Win32Library(ScopedModule module) : module_(std::move(module)) {}

    ExportAddress findExport(const char* name) override {
        // The address is usable only while this object lives, because module_ unloads the library.
        return reinterpret_cast<ExportAddress>(::GetProcAddress(module_.get(), name));
    }

private:
    ScopedModule module_;
};

}  // namespace

std::unique_ptr<Library> Win32LibraryLoader::load(std::u16string_view fileName) {
    ScopedModule module = winapi::loadCameraLibrary(toWide(fileName).c_str());
    if (!module.valid()) return nullptr;
    return std::make_unique<Win32Library>(std::move(module));
}

}  // namespace camsub::platform::win32
