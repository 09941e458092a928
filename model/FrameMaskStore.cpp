/*
 * Stores masks sparsely by block: frame f lives in block f >> 6 at slot f & 63, the block's used
 * word marks the slots holding a mask, and count_ counts them all. Set and Reset keep used, count_
 * and the block map in step, and Reset erases a block once its last mask goes, so every stored
 * block has a non-zero used word. Next, Previous and Frames rely on that to bit-scan a block
 * without checking it for emptiness.
 */
#include "model/FrameMaskStore.h"

#include "model/VOP.h"

namespace ombrelix {

FrameMaskStore::FrameMaskStore() = default;

FrameMaskStore::~FrameMaskStore()
{
    Clear();
}

VOP* FrameMaskStore::Get(int f) const
{
    if (f < 0)
        return nullptr;
    // Example: frame 130 is block 2 (130 >> 6), slot 2 (130 & 63).
    const auto it = blocks_.find(f >> kBlockBits);
    if (it == blocks_.end())
        return nullptr;
    return it->second.masks[static_cast<std::size_t>(f & (kBlockSize - 1))].get();
}

void FrameMaskStore::Set(int f, std::unique_ptr<VOP> mask)
{
    if (f < 0)
        return;
    // A null mask means removal, so a set bit always has a mask behind it.
    if (!mask) {
        Reset(f);
        return;
    }
    Block& block = blocks_[f >> kBlockBits];
    const int i = f & (kBlockSize - 1);
    const std::uint64_t bit = std::uint64_t{1} << i;
    // Counted only when the slot was empty, so replacing the mask of a frame leaves count_
    // unchanged.
    if (!(block.used & bit))
        ++count_;
    block.used |= bit;
    block.masks[static_cast<std::size_t>(i)] = std::move(mask);
}

void FrameMaskStore::Reset(int f)
{
    if (f < 0)
        return;
    const auto it = blocks_.find(f >> kBlockBits);
    if (it == blocks_.end())
        return;
    Block& block = it->second;
    const int i = f & (kBlockSize - 1);
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (!(block.used & bit))
        return;
    // The slot is emptied before the mask is destroyed, so that the store is already
    // consistent should the mask's destructor look at it.
    std::unique_ptr<VOP> gone = std::move(block.masks[static_cast<std::size_t>(i)]);
    block.used &= ~bit;
    --count_;
    if (block.used == 0)
        blocks_.erase(it);
    gone.reset();
}

void FrameMaskStore::Clear()
{
    // The masks are swapped out first, so blocks_ and count_ are already empty when the masks are
    // destroyed at the end of the scope.
    std::map<int, Block> gone;
    gone.swap(blocks_);
    count_ = 0;
}

int FrameMaskStore::Next(int f) const
{
    if (f < -1)
        f = -1;
    // f + 1 would overflow at the int maximum, and no frame lies above it.
    if (f == INT32_MAX)
        return -1;
    const int from = f + 1;
    auto it = blocks_.lower_bound(from >> kBlockBits);
    if (it == blocks_.end())
        return -1;
    if (it->first == (from >> kBlockBits)) {
        // Example: from = 70 is block 1, slot 6; the shift clears slots 0..5, so only frames
        // 70..127 remain.
        const std::uint64_t rest = it->second.used & (~std::uint64_t{0} << (from & (kBlockSize - 1)));
        if (rest)
            return (it->first << kBlockBits) + __builtin_ctzll(rest);
        ++it;
        if (it == blocks_.end())
            return -1;
    }
    // A later block is never empty, so its lowest set bit is the answer.
    return (it->first << kBlockBits) + __builtin_ctzll(it->second.used);
}

int FrameMaskStore::Previous(int f) const
{
    if (f <= 0)
        return -1;
    const int from = f - 1;
    auto it = blocks_.upper_bound(from >> kBlockBits);
    if (it == blocks_.begin())
        return -1;
    --it;
    if (it->first == (from >> kBlockBits)) {
        const int i = from & (kBlockSize - 1);
        // Shifting 1 by 64 is undefined, so slot 63 takes the full mask; otherwise slots 0..i are
        // kept.
        const std::uint64_t below = i == kBlockSize - 1 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (i + 1)) - 1);
        const std::uint64_t rest = it->second.used & below;
        // 63 minus the leading zeros is the highest set bit: used = 0b1010 gives 3.
        if (rest)
            return (it->first << kBlockBits) + 63 - __builtin_clzll(rest);
        if (it == blocks_.begin())
            return -1;
        --it;
    }
    return (it->first << kBlockBits) + 63 - __builtin_clzll(it->second.used);
}

std::vector<int> FrameMaskStore::Frames() const
{
    std::vector<int> out;
    out.reserve(count_);
    for (const auto& [index, block] : blocks_) {
        std::uint64_t used = block.used;
        while (used) {
            out.push_back((index << kBlockBits) + __builtin_ctzll(used));
            // Clears the lowest set bit, so each frame is pushed once, in increasing order.
            used &= used - 1;
        }
    }
    return out;
}

}
