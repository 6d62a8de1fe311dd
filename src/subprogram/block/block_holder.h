#pragma once

#include <memory>
#include <string_view>
#include <variant>

#include "block/shared_block.h"
#include "platform/platform.h"

namespace camsub {

// What a run holds for its block from acquisition to release: the parent's
// mapping and its view (named mode), or a private block of the same layout.
class BlockHolder {
public:
    enum class Mode { Named, Private };

    static BlockHolder named(std::unique_ptr<platform::FileMapping> mapping,
                             std::unique_ptr<platform::MappedView> view);
    static BlockHolder privateBlock();

    BlockHolder(BlockHolder&&) noexcept = default;
    BlockHolder& operator=(BlockHolder&&) noexcept = default;

    Mode mode() const { return mode_; }
    SharedBlock& block();

    // Unmaps the view, then closes the mapping; or drops the private block.
    void release();

private:
    explicit BlockHolder(Mode mode) : mode_(mode) {}

    Mode mode_;
    std::unique_ptr<platform::FileMapping> mapping_;
    std::unique_ptr<platform::MappedView> view_;
    std::unique_ptr<SharedBlock> private_;
};

enum class BlockFailure { OpenFailed, MapFailed };

// Opens the parent's mapping by its name, unchanged, and maps exactly the
// block's size. Nothing in the block is read or written here. On a map
// failure the mapping handle is closed again before returning.
std::variant<BlockHolder, BlockFailure> openNamedBlock(platform::FileMappings& mappings, std::u16string_view name);

// A cleared private block whose blockSize is set: a run by hand behaves like a
// run for a parent, and no byte of it is left undefined.
BlockHolder allocatePrivateBlock();

void releaseBlock(BlockHolder& holder);

}  // namespace camsub
