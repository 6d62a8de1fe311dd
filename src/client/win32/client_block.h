#pragma once

// The block as the library makes it for one run: a fresh pagefile-backed
// mapping of the block's size, read-write, given a fresh fill (freshFill),
// held mapped until it has been read back.

#include <windows.h>

#include <optional>
#include <string>

#include "client/block_decoding.h"
#include "winapi/scoped_handle.h"

namespace camsub::client {

class ClientBlock {
public:
    // The mapping under `name`; nullopt with the system's error when it
    // cannot be made or the name is in use already.
    static std::optional<ClientBlock> create(const std::wstring& name, DWORD& error);

    // What it held when it was made, and what it holds now.
    const BlockImage& fill() const { return fill_; }
    BlockImage bytes() const;

private:
    ClientBlock() = default;
    winapi::ScopedKernelHandle mapping_;
    winapi::ScopedMappedView view_;
    BlockImage fill_{};
};

// A block the caller made, read by name (before and after the run); nullopt
// when it cannot be opened or holds less than a block.
std::optional<BlockImage> readNamedBlock(const std::wstring& name);

}  // namespace camsub::client
