#pragma once

// The named block as the main application makes it before a run: a named
// file mapping the parent creates, keeps mapped while the subprogram runs and
// reads back afterwards.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvizil/camsub_block.h"
#include "toolkit/result.h"
#include "winapi/scoped_handle.h"

namespace camsub::testbed {

enum class MappingKind {
    // Pagefile-backed, read-write, of the requested size: what the main application makes.
    Pagefile,
    // File-backed, 1024 bytes: a view of a whole block cannot be mapped from it.
    SmallFile,
    // File-backed and read-only: it opens, but no writable view can be mapped.
    ReadOnlyFile,
};

struct BlockRequest {
    std::wstring name;
    MappingKind kind = MappingKind::Pagefile;
    std::uint32_t size = CAMSUB_BLOCK_SIZE;  // Pagefile and ReadOnlyFile; SmallFile is always 1024
    std::optional<std::uint8_t> fill;        // every byte set to this before the run
};

inline constexpr std::uint32_t kSmallFileMappingSize = 1024;

class ParentBlock {
public:
    // The mapping, or why it could not be made. A name that already exists is
    // a failure: the block must be the parent's own.
    static Result<ParentBlock> create(const BlockRequest& request);

    const std::wstring& name() const { return name_; }
    MappingKind kind() const { return kind_; }
    std::size_t size() const { return size_; }

    // The mapping's bytes as they are now.
    std::vector<std::uint8_t> bytes() const;
    // The bytes read as the block layout; nullopt when the mapping is smaller than the block.
    std::optional<SharedBlock> block() const;
    // Writes into the mapping; false when it is read-only or the range does not fit.
    bool write(std::size_t offset, const void* data, std::size_t length);

private:
    ParentBlock() = default;

    // Members close in reverse order: view, then mapping, then the backing
    // file (opened delete-on-close, so nothing is left in the temp folder).
    winapi::ScopedFileHandle writtenFile_;
    winapi::ScopedFileHandle mappedFile_;
    winapi::ScopedKernelHandle mapping_;
    winapi::ScopedMappedView view_;
    std::size_t size_ = 0;
    std::wstring name_;
    MappingKind kind_ = MappingKind::Pagefile;
};

std::string_view mappingKindName(MappingKind kind);
std::optional<MappingKind> mappingKindFromName(std::wstring_view name);

}  // namespace camsub::testbed
