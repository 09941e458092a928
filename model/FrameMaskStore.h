#pragma once
// The masks of one layer by frame. Storage grows with the masks held, never with the
// length of the media: frames are grouped in blocks of 64, and only the blocks that hold
// a mask exist. Finding the mask of a frame, and the next or previous frame holding one,
// takes one search among the blocks and a bit scan inside one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ombrelix {

struct VOP;

class FrameMaskStore {
public:
    FrameMaskStore();
    ~FrameMaskStore();
    FrameMaskStore(const FrameMaskStore&) = delete;
    FrameMaskStore& operator=(const FrameMaskStore&) = delete;

    // The mask on frame f, null where there is none (negative frames included).
    VOP* Get(int f) const;
    // Puts a mask on frame f (f >= 0), destroying the one it held.
    void Set(int f, std::unique_ptr<VOP> mask);
    // Destroys the mask on frame f, if any.
    void Reset(int f);
    void Clear();

    // Number of frames holding a mask.
    std::size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // Smallest frame above f, largest frame below f, holding a mask; -1 when none.
    int Next(int f) const;
    int Previous(int f) const;
    // The frames holding a mask, in increasing order.
    std::vector<int> Frames() const;
    // Calls visit(frame, mask) for every frame of first .. last holding a mask, in
    // increasing order, without a search per frame.
    template <class Visit>
    void ForEach(int first, int last, Visit visit) const
    {
        if (last < first || last < 0)
            return;
        first = first < 0 ? 0 : first;
        for (auto it = blocks_.lower_bound(first >> kBlockBits); it != blocks_.end(); ++it) {
            const int base = it->first << kBlockBits;
            if (base > last)
                return;
            std::uint64_t used = it->second.used;
            if (base < first)
                used &= ~std::uint64_t{0} << (first - base);
            while (used) {
                const int i = __builtin_ctzll(used);
                used &= used - 1;
                if (base + i > last)
                    return;
                visit(base + i, static_cast<const VOP*>(it->second.masks[static_cast<std::size_t>(i)].get()));
            }
        }
    }

private:
    static constexpr int kBlockBits = 6;
    static constexpr int kBlockSize = 1 << kBlockBits;
    struct Block {
        std::uint64_t used = 0;   // bit i: frame (block << 6) + i holds a mask
        std::array<std::unique_ptr<VOP>, kBlockSize> masks;
    };
    std::map<int, Block> blocks_;
    std::size_t count_ = 0;
};

}
