#pragma once

// One small move-only owner per kind of Win32 resource, each with its own
// empty value and its own release call, for every Windows program of the
// project. An owner releases what it holds on every path that leaves its scope.

#include <windows.h>

#include <utility>

namespace camsub::winapi {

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
    bool valid() const { return value_ != Traits::empty(); }
    Value release() { return std::exchange(value_, Traits::empty()); }
    void reset(Value value = Traits::empty()) {
        const Value previous = std::exchange(value_, value);
        if (previous != Traits::empty()) Traits::close(previous);
    }

private:
    Value value_ = Traits::empty();
};

// Kernel objects whose creators report failure with null: mappings,
// processes, threads, pipes, mutexes, events.
struct KernelHandleTraits {
    using Value = HANDLE;
    static Value empty() { return nullptr; }
    static void close(Value handle) { ::CloseHandle(handle); }
};

// Files, whose creator (CreateFileW) reports failure with INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using Value = HANDLE;
    static Value empty() { return INVALID_HANDLE_VALUE; }
    static void close(Value handle) { ::CloseHandle(handle); }
};

// Searches of FindFirstFileW and its siblings, ended by FindClose.
struct FindHandleTraits {
    using Value = HANDLE;
    static Value empty() { return INVALID_HANDLE_VALUE; }
    static void close(Value handle) { ::FindClose(handle); }
};

struct MappedViewTraits {
    using Value = void*;
    static Value empty() { return nullptr; }
    static void close(Value view) { ::UnmapViewOfFile(view); }
};

struct ModuleTraits {
    using Value = HMODULE;
    static Value empty() { return nullptr; }
    static void close(Value module) { ::FreeLibrary(module); }
};

using ScopedKernelHandle = ScopedResource<KernelHandleTraits>;
using ScopedFileHandle = ScopedResource<FileHandleTraits>;
using ScopedFindHandle = ScopedResource<FindHandleTraits>;
using ScopedMappedView = ScopedResource<MappedViewTraits>;
using ScopedModule = ScopedResource<ModuleTraits>;

}  // namespace camsub::winapi
