#pragma once

// One small move-only owner per kind of Win32 resource, each with its own
// invalid value and its own release call.

#include <windows.h>

#include <utility>

namespace camsub::platform::win32 {

template <typename Traits>
class ScopedResource {
public:
    using Value = typename Traits::Value;

    ScopedResource() = default;
    explicit ScopedResource(Value value) : value_(value) {}
    ~ScopedResource() { reset(); }

    ScopedResource(ScopedResource&& other) noexcept : value_(other.release()) {}
    ScopedResource& operator=(ScopedResource&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = other.release();
        }
        return *this;
    }
    ScopedResource(const ScopedResource&) = delete;
    ScopedResource& operator=(const ScopedResource&) = delete;

    Value get() const { return value_; }
    bool valid() const { return value_ != Traits::invalid(); }
    Value release() { return std::exchange(value_, Traits::invalid()); }
    void reset() {
        if (valid()) Traits::close(release());
    }

private:
    Value value_ = Traits::invalid();
};

// OpenFileMappingW and OpenProcess report failure with null.
struct KernelHandleTraits {
    using Value = HANDLE;
    static Value invalid() { return nullptr; }
    static void close(Value handle) { ::CloseHandle(handle); }
};

struct MappedViewTraits {
    using Value = void*;
    static Value invalid() { return nullptr; }
    static void close(Value view) { ::UnmapViewOfFile(view); }
};

struct ModuleTraits {
    using Value = HMODULE;
    static Value invalid() { return nullptr; }
    static void close(Value module) { ::FreeLibrary(module); }
};

using ScopedMappingHandle = ScopedResource<KernelHandleTraits>;
using ScopedProcessHandle = ScopedResource<KernelHandleTraits>;
using ScopedMappedView = ScopedResource<MappedViewTraits>;
using ScopedModule = ScopedResource<ModuleTraits>;

// GetProcAddress's result as the function type the caller knows it has.
template <typename Function>
Function procAddress(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace camsub::platform::win32
