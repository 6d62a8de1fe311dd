/*
 * Makes the named shared-memory block for a run and takes whole-block snapshots of it. create puts
 * a new fill into the mapping and keeps a copy, so what the block holds later can be set against
 * what it held at first. A block of the caller's is opened by name for each snapshot and closed
 * again.
 */
#include "client/win32/client_block.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace camsub::client {
namespace {

std::atomic<std::uint64_t> blocksMade{0};

// Different for every block the process makes, and not known to the child
// before it runs.
std::uint64_t fillSeed() {
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    // Two blocks made within one counter tick still get different seeds, because the serial times
    // an odd constant differs.
    return static_cast<std::uint64_t>(counter.QuadPart) ^ (std::uint64_t{::GetCurrentProcessId()} << 40) ^
           (blocksMade++ * 0xD1B54A32D192ED03u);
}

BlockImage copyOf(const void* view) {
    BlockImage image;
    std::memcpy(image.data(), view, image.size());
    return image;
}

}  // namespace

std::optional<ClientBlock> ClientBlock::create(const std::wstring& name, DWORD& error) {
    ClientBlock block;
    ::SetLastError(ERROR_SUCCESS);
    block.mapping_ = winapi::ScopedKernelHandle(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, CAMSUB_BLOCK_SIZE, name.c_str()));
    // Read even on success: for a name in use CreateFileMappingW returns a valid handle too, and
    // only the last error tells.
    error = ::GetLastError();
    // A mapping that exists already is someone else's block, or a stale one.
    if (!block.mapping_.valid() || error == ERROR_ALREADY_EXISTS) return std::nullopt;
    block.view_ =
        winapi::ScopedMappedView(::MapViewOfFile(block.mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, CAMSUB_BLOCK_SIZE));
    if (!block.view_.valid()) {
        error = ::GetLastError();
        return std::nullopt;
    }
    block.fill_ = freshFill(fillSeed());
    std::memcpy(block.view_.get(), block.fill_.data(), block.fill_.size());
    return block;
}

BlockImage ClientBlock::bytes() const { return copyOf(view_.get()); }

std::optional<BlockImage> readNamedBlock(const std::wstring& name) {
    const winapi::ScopedKernelHandle mapping(::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
    if (!mapping.valid()) return std::nullopt;
    const winapi::ScopedMappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, CAMSUB_BLOCK_SIZE));
    if (!view.valid()) return std::nullopt;
    return copyOf(view.get());
}

}  // namespace camsub::client
