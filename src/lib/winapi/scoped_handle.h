#pragma once

// One small move-only owner per kind of Win32 resource, each with its own
// empty value and its own release call, for every Windows program of the
// project. An owner releases what it holds on every path that leaves its scope.
// Releasing keeps the caller's last error, so an owner that goes out of scope
// between a failed call and GetLastError() cannot change the answer; a release
// that fails is a bug in the owner's use (a value released twice or never
// owned) and stops a debug build.

#include <windows.h>

#include <cassert>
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
        if (previous == Traits::empty()) return;
        const DWORD lastError = ::GetLastError();
        [[maybe_unused]] const bool closed = Traits::close(previous);
        assert(closed && "releasing a Win32 resource failed");
        ::SetLastError(lastError);
    }
    // For a creator that hands its result out through a pointer: releases what
    // is held and gives the address the new value is written to.
    Value* put() {
        reset();
        return &value_;
    }

private:
    Value value_ = Traits::empty();
};

// Kernel objects whose creators report failure with null: mappings,
// processes, threads, pipes, mutexes, events.
struct KernelHandleTraits {
    using Value = HANDLE;
    static Value empty() { return nullptr; }
    static bool close(Value handle) { return ::CloseHandle(handle) != 0; }
};

// Files, whose creator (CreateFileW) reports failure with INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using Value = HANDLE;
    static Value empty() { return INVALID_HANDLE_VALUE; }
    static bool close(Value handle) { return ::CloseHandle(handle) != 0; }
};

// Searches of FindFirstFileW and its siblings, ended by FindClose.
struct FindHandleTraits {
    using Value = HANDLE;
    static Value empty() { return INVALID_HANDLE_VALUE; }
    static bool close(Value handle) { return ::FindClose(handle) != 0; }
};

struct MappedViewTraits {
    using Value = void*;
    static Value empty() { return nullptr; }
    static bool close(Value view) { return ::UnmapViewOfFile(view) != 0; }
};

// Regions reserved with VirtualAlloc, released whole.
struct VirtualMemoryTraits {
    using Value = void*;
    static Value empty() { return nullptr; }
    static bool close(Value region) { return ::VirtualFree(region, 0, MEM_RELEASE) != 0; }
};

struct ModuleTraits {
    using Value = HMODULE;
    static Value empty() { return nullptr; }
    static bool close(Value module) { return ::FreeLibrary(module) != 0; }
};

using ScopedKernelHandle = ScopedResource<KernelHandleTraits>;
using ScopedFileHandle = ScopedResource<FileHandleTraits>;
using ScopedFindHandle = ScopedResource<FindHandleTraits>;
using ScopedMappedView = ScopedResource<MappedViewTraits>;
using ScopedModule = ScopedResource<ModuleTraits>;
using ScopedVirtualMemory = ScopedResource<VirtualMemoryTraits>;

}  // namespace camsub::winapi
