/*
 * Encodes and decodes the packed points of a polygon, and hands out the memory they live in. Pack
 * writes each point's difference from the one before through PutPoint, a run of 128 points at a
 * time. UnpackInto reads the zigzag varints back with GetVarint and Unzigzag and sums them into
 * absolute coordinates. PackedArena::Take cuts 8-byte-rounded blocks from its current region under
 * its mutex, mapping regions with MapRegion. Each block holds a reference to its region, so a
 * region is unmapped only after the arena has moved on and its last block is released.
 */
#include "geometry/PackedPoints.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace {

// 2 MiB; regions are sized and aligned in whole multiples of it.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::int64_t Unzigzag(std::uint64_t u)
{
    // Inverse of zigzag: an even u gives u / 2 and an odd u gives -(u + 1) / 2, so 4 -> 2 and 3 ->
    // 1 ^ -1 = -2.
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// Takes 7 bits per byte, lowest first, while the high bit is set, and leaves p just past the
// number; stopping at shift 63 caps a number at ten bytes. For example, the bytes 0xAC 0x02 give
// 44 | 2 << 7 = 300.
std::uint64_t GetVarint(const std::uint8_t*& p)
{
    std::uint64_t u = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t b = *p++;
        u |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80) || shift >= 63)
            return u;
    }
}

// A region of `bytes` bytes on pages of its own, aligned for huge pages.
std::shared_ptr<std::uint8_t> MapRegion(std::size_t bytes)
{
    // The size is rounded up to whole huge pages, and one extra huge page is mapped so that an
    // aligned start always fits inside; 5 MiB becomes 6 MiB in an 8 MiB mapping.
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<std::uint8_t*>(raw);
    auto* aligned = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) / kHugePage * kHugePage);
    // The slack before and after the aligned span is unmapped; the two pieces together are exactly
    // kHugePage bytes.
    if (aligned > start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    if (aligned + size < start + size + kHugePage)
        ::munmap(aligned + size, static_cast<std::size_t>(start + size + kHugePage - (aligned + size)));
    ::madvise(aligned, size, MADV_HUGEPAGE);  // a hint: without huge pages it works all the same
    // The deleter unmaps only the aligned span, the part still mapped.
    return std::shared_ptr<std::uint8_t>(aligned, [size](std::uint8_t* p) { ::munmap(p, size); });
}

}

void PackedPoints::UnpackInto(std::vector<Vertex>& out) const
{
    out.clear();
    // A list with no bytes unpacks to nothing, whatever count_ says.
    if (!bytes_)
        return;
    out.reserve(static_cast<std::size_t>(count_));
    const std::uint8_t* p = bytes_.get();
    // Running sums in 64 bits, because each pair of varints is a difference from the previous
    // point.
    std::int64_t x = 0, y = 0;
    for (int i = 0; i < count_; ++i) {
        x += Unzigzag(GetVarint(p));
        y += Unzigzag(GetVarint(p));
        out.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
}

void PackedPoints::Pack(const float* xy, int count, std::vector<std::uint8_t>& out)
{
    // Written a run of points at a time into a buffer, then appended: a loaded project
    // packs some hundred million points.
    constexpr int kRun = 128;
    // 128 points times two numbers times ten bytes, the longest varint of a 64-bit value, so one
    // run never overflows the buffer.
    std::uint8_t buffer[kRun * 2 * 10];
    std::int64_t px = 0, py = 0;
    for (int first = 0; first < count; first += kRun) {
        const int last = first + kRun < count ? first + kRun : count;
        std::uint8_t* p = buffer;
        for (int i = first; i < last; ++i) {
            const auto x = static_cast<std::int64_t>(xy[2 * i]);
            const auto y = static_cast<std::int64_t>(xy[2 * i + 1]);
            p = PutPoint(x - px, y - py, p);
            px = x;
            py = y;
        }
        out.insert(out.end(), buffer, p);
    }
}

std::shared_ptr<std::uint8_t> PackedArena::Take(std::size_t bytes)
{
    // Rounded up to a multiple of 8 (13 -> 16); zero becomes 8 so that every block has an address
    // of its own.
    bytes = (bytes + 7) / 8 * 8;
    if (bytes == 0)
        bytes = 8;
    std::lock_guard<std::mutex> lock(mutex_);
    // With the default 32 MiB regions, blocks over 8 MiB get their own mapping and leave the
    // current region as it is.
    if (bytes > regionBytes_ / 4)
        return MapRegion(bytes);  // a large block gets a region to itself
    // Replacing region_ drops only the arena's reference: the old region stays mapped while any
    // block from it lives, and its unused tail is never handed out.
    if (!region_ || used_ + bytes > size_) {
        region_ = MapRegion(regionBytes_);
        size_ = regionBytes_;
        used_ = 0;
    }
    // The aliasing constructor shares ownership of the whole region but points at this block's
    // offset.
    std::shared_ptr<std::uint8_t> block(region_, region_.get() + used_);
    used_ += bytes;
    return block;
}
