/*
 * Closes a Win32 resource when its owner goes out of scope. Owned keeps one value and takes the
 * rest from a Traits struct: the type, the empty value, the validity test and the close call.
 * Ownership moves by release(), which leaves the empty value behind, so a moved-from owner closes
 * nothing.
 */
#pragma once

// Move-only owners for the handles the stand-ins hold, so every path that
// leaves a function releases what it acquired.

#include <windows.h>

#include <utility>

namespace camsub::parent {

template <typename Traits>
class Owned {
public:
    using Value = typename Traits::Value;

    Owned() = default;
    // Takes over the value: the caller must not close it afterwards.
    explicit Owned(Value value) : value_(value) {}
    ~Owned() { reset(); }

    Owned(Owned&& other) noexcept : value_(other.release()) {}
    Owned& operator=(Owned&& other) noexcept {
        // Without this test, assigning an owner to itself would close the resource it is meant to
        // keep.
        if (this != &other) {
            reset();
            value_ = other.release();
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Value get() const { return value_; }
    bool valid() const { return Traits::valid(value_); }
    // Gives the value up without closing it, which makes closing it the caller's task.
    Value release() { return std::exchange(value_, Traits::empty()); }
    void reset() {
        // release() empties the member before close runs, so a second reset does nothing.
        if (valid()) Traits::close(release());
    }

private:
    Value value_ = Traits::empty();
};

// Covers both failure values: null (CreateFileMappingW, CreatePipe) and
// INVALID_HANDLE_VALUE (CreateFileW).
struct HandleTraits {
    using Value = HANDLE;
    static Value empty() { return nullptr; }
    static bool valid(Value handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void close(Value handle) { ::CloseHandle(handle); }
};

struct ViewTraits {
    using Value = void*;
    static Value empty() { return nullptr; }
    static bool valid(Value view) { return view != nullptr; }
    static void close(Value view) { ::UnmapViewOfFile(view); }
};

struct ModuleTraits {
    using Value = HMODULE;
    static Value empty() { return nullptr; }
    static bool valid(Value module) { return module != nullptr; }
    static void close(Value module) { ::FreeLibrary(module); }
};

using OwnedHandle = Owned<HandleTraits>;
using OwnedView = Owned<ViewTraits>;
using OwnedModule = Owned<ModuleTraits>;

}  // namespace camsub::parent
