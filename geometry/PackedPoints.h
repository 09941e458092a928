#pragma once
// Whole-number polygons kept compact until they are first used. A long project holds
// hundreds of millions of vertices read from its file, most of which nobody looks at
// during a session; kept packed they take a quarter of their floating-point size, and
// only the masks a user shows, edits or exports are unpacked.
//
// Packing: the first point, then each point's difference from the one before, every
// number as a zigzag varint (a mask's neighbouring vertices are a few pixels apart, so
// most points take two bytes). The bytes live in regions shared by many polygons; a
// region goes when the last polygon packed in it is unpacked or destroyed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "geometry/Vertex.h"

// The packed points of one polygon. Copies share the bytes.
class PackedPoints {
public:
    PackedPoints() = default;
    PackedPoints(std::shared_ptr<const std::uint8_t> bytes, int count) : bytes_(std::move(bytes)), count_(count) {}

    bool Empty() const { return !bytes_; }
    int Count() const { return count_; }
    // Writes the points into out (replacing what it held).
    void UnpackInto(std::vector<Vertex>& out) const;
    // Lets go of the bytes.
    void Reset()
    {
        bytes_.reset();
        count_ = 0;
    }

    // Appends the packing of count points given as whole-number (x, y) pairs; every
    // coordinate must be a whole number within the int range.
    static void Pack(const float* xy, int count, std::vector<std::uint8_t>& out);
    // Most bytes the packing of count points can take.
    static std::size_t MaxPackedSize(int count) { return 20 * static_cast<std::size_t>(count > 0 ? count : 0); }
    // Writes the packing of one point given as its difference from the point before (the
    // first point: from 0, 0) at `out`, which has room for 20 bytes; returns where the
    // writing ended. Pack writes its points this way.
    static std::uint8_t* PutPoint(std::int64_t dx, std::int64_t dy, std::uint8_t* out)
    {
        return PutNumber(dy, PutNumber(dx, out));
    }

private:
    // A number as a zigzag varint.
    static std::uint8_t* PutNumber(std::int64_t v, std::uint8_t* out)
    {
        std::uint64_t u = (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
        while (u >= 0x80) {
            *out++ = static_cast<std::uint8_t>(u | 0x80);
            u >>= 7;
        }
        *out++ = static_cast<std::uint8_t>(u);
        return out;
    }

    std::shared_ptr<const std::uint8_t> bytes_;
    int count_ = 0;
};

// Hands out blocks of packed bytes from large regions of their own pages (huge pages
// where the system has them, so that filling them costs few page faults). A block keeps
// its region alive. Safe to use from several threads.
class PackedArena {
public:
    explicit PackedArena(std::size_t regionBytes = std::size_t{32} << 20) : regionBytes_(regionBytes) {}
    PackedArena(const PackedArena&) = delete;
    PackedArena& operator=(const PackedArena&) = delete;

    // A writable block of `bytes` bytes (throws std::bad_alloc when there is no memory).
    std::shared_ptr<std::uint8_t> Take(std::size_t bytes);

private:
    std::mutex mutex_;
    const std::size_t regionBytes_;
    std::shared_ptr<std::uint8_t> region_;
    std::size_t used_ = 0;
    std::size_t size_ = 0;
};
