#pragma once

// The block as the library makes it for one run: a fresh pagefile-backed
// mapping of the block's size, read-write, filled with kBlockFill, held
// mapped until it has been read back.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "winapi/scoped_handle.h"

namespace camsub::client {

class ClientBlock {
public:
    // The mapping under `name`; nullopt with the system's error when it
    // cannot be made or the name is in use already.
    static std::optional<ClientBlock> create(const std::wstring& name, DWORD& error);

    std::vector<std::uint8_t> bytes() const;

private:
    ClientBlock() = default;
    winapi::ScopedKernelHandle mapping_;
    winapi::ScopedMappedView view_;
};

// A block the caller made, read by name after the run; nullopt when it cannot
// be opened or holds less than a block.
std::optional<std::vector<std::uint8_t>> readNamedBlock(const std::wstring& name);

}  // namespace camsub::client
