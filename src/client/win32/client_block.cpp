#include "client/win32/client_block.h"

#include <cstring>

#include "client/block_decoding.h"

namespace camsub::client {

std::optional<ClientBlock> ClientBlock::create(const std::wstring& name, DWORD& error) {
    ClientBlock block;
    ::SetLastError(ERROR_SUCCESS);
    block.mapping_ = winapi::ScopedKernelHandle(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, CAMSUB_BLOCK_SIZE, name.c_str()));
    error = ::GetLastError();
    // A mapping that exists already is someone else's block, or a stale one.
    if (!block.mapping_.valid() || error == ERROR_ALREADY_EXISTS) return std::nullopt;
    block.view_ =
        winapi::ScopedMappedView(::MapViewOfFile(block.mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, CAMSUB_BLOCK_SIZE));
    if (!block.view_.valid()) {
        error = ::GetLastError();
        return std::nullopt;
    }
    std::memset(block.view_.get(), kBlockFill, CAMSUB_BLOCK_SIZE);
    return block;
}

std::vector<std::uint8_t> ClientBlock::bytes() const {
    const auto* first = static_cast<const std::uint8_t*>(view_.get());
    return std::vector<std::uint8_t>(first, first + CAMSUB_BLOCK_SIZE);
}

std::optional<std::vector<std::uint8_t>> readNamedBlock(const std::wstring& name) {
    const winapi::ScopedKernelHandle mapping(::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
    if (!mapping.valid()) return std::nullopt;
    const winapi::ScopedMappedView view(::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, CAMSUB_BLOCK_SIZE));
    if (!view.valid()) return std::nullopt;
    const auto* first = static_cast<const std::uint8_t*>(view.get());
    return std::vector<std::uint8_t>(first, first + CAMSUB_BLOCK_SIZE);
}

}  // namespace camsub::client
