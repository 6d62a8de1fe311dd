/*
 * Acquires and gives up the memory a run uses as its result block, behind one type whose mode
 * decides where block() looks. Named mode owns a mapping and a view, private mode owns a heap
 * block, and the other mode's pointers stay null. After release() block() must not be called,
 * because the pointer it dereferences is gone.
 */
#include "block/block_holder.h"

namespace camsub {

BlockHolder BlockHolder::named(std::unique_ptr<platform::FileMapping> mapping,
                               std::unique_ptr<platform::MappedView> view) {
    BlockHolder holder(Mode::Named);
    holder.mapping_ = std::move(mapping);
    holder.view_ = std::move(view);
    return holder;
}

BlockHolder BlockHolder::privateBlock() {
    BlockHolder holder(Mode::Private);
    // make_unique value-initialises the block, which is what clears it.
    holder.private_ = std::make_unique<SharedBlock>();
    return holder;
}

SharedBlock& BlockHolder::block() {
    if (mode_ == Mode::Private) return *private_;
    return *static_cast<SharedBlock*>(view_->address());
}

void BlockHolder::release() {
    // The view goes before the mapping it was made from; resetting a null pointer does nothing, so
    // both modes and a repeated call can take this path.
    view_.reset();
    mapping_.reset();
    private_.reset();
}

std::variant<BlockHolder, BlockFailure> openNamedBlock(platform::FileMappings& mappings, std::u16string_view name) {
    std::unique_ptr<platform::FileMapping> mapping = mappings.open(name);
    if (!mapping) return BlockFailure::OpenFailed;
    std::unique_ptr<platform::MappedView> view = mapping->mapView(CAMSUB_BLOCK_SIZE);
    if (!view) return BlockFailure::MapFailed;
    return BlockHolder::named(std::move(mapping), std::move(view));
}

BlockHolder allocatePrivateBlock() {
    BlockHolder holder = BlockHolder::privateBlock();
    holder.block().blockSize = CAMSUB_BLOCK_SIZE;
    return holder;
}

void releaseBlock(BlockHolder& holder) { holder.release(); }

}  // namespace camsub
