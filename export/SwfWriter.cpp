/*
 * Encodes an SWF movie onto a ByteSink. Begin writes the header with a zero length, then the
 * background. Each Frame defines a new shape per non-empty polygon, places the shapes at depths
 * from 1 and removes depths left from the previous frame. Finish writes the end tag and patches
 * the length. written_, placed_ and nextCharacter_ carry the byte count, the display list and the
 * next shape id between calls.
 */
#include "export/SwfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ombrelix {

namespace {

constexpr int kTagEnd = 0;
constexpr int kTagShowFrame = 1;
constexpr int kTagSetBackgroundColor = 9;
constexpr int kTagPlaceObject2 = 26;
constexpr int kTagRemoveObject2 = 28;
constexpr int kTagFileAttributes = 69;
constexpr int kTagDefineShape4 = 83;
constexpr int kTwipsPerPixel = 20;

// Number of magnitude bits of a twip value: 0 for 0, else the smallest n >= 1 with
// 2^n >= |v|. Twip values of whole pixels are multiples of 20, never powers of two, so
// n bits hold the magnitude and one more bit the sign.
int MagnitudeBits(std::int64_t v)
{
    const std::uint64_t m = static_cast<std::uint64_t>(v < 0 ? -v : v);
    if (m == 0)
        return 0;
    int n = 1;
    while ((std::uint64_t{1} << n) < m)
        ++n;
    return n;
}

// Keeps twips within 31-bit rectangle fields: 50000000 pixels are 1000000000 twips, 30 magnitude
// bits plus a sign, and the field width must fit in 5 bits.
int ClampCoordinate(int v) { return std::clamp(v, -kSwfMaxCoordinate, kSwfMaxCoordinate); }

// Packs fields most significant bit first into a byte vector.
class BitPacker {
public:
    explicit BitPacker(std::vector<std::uint8_t>& out) : out_(out) {}

    // The low n bits of v (n <= 32); negative values as two's complement.
    void Put(std::int64_t v, int n)
    {
        if (n <= 0)
            return;
        const std::uint64_t mask = (std::uint64_t{1} << n) - 1;
        // acc_ holds only the fewer than 8 bits not yet written, so with n at most 32 the shift
        // stays within 64 bits; masking v to n bits turns a negative value into its two's
        // complement.
        acc_ = (acc_ << n) | (static_cast<std::uint64_t>(v) & mask);
        pending_ += n;
        while (pending_ >= 8) {
            pending_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> pending_));
        }
        acc_ &= (std::uint64_t{1} << pending_) - 1;
    }
    void Align()
    {
        if (pending_)
            Put(0, 8 - pending_);
    }
    // Byte fields (only where the stream is aligned).
    void U8(unsigned v) { Put(v & 0xFF, 8); }
    void U16(unsigned v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void Rgba(const std::uint8_t c[4])
    {
        for (int i = 0; i < 4; ++i)
            U8(c[i]);
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int pending_ = 0;
};

// A RECT in twips: a 5-bit field width, then Xmin, Xmax, Ymin, Ymax, then alignment.
void PutRect(BitPacker& bits, std::int64_t xMin, std::int64_t xMax, std::int64_t yMin, std::int64_t yMax)
{
    // One more bit than the widest magnitude, for the sign. Example: a 640 pixel wide frame is
    // 12800 twips, 14 magnitude bits, so w is 15.
    const int w = std::max({MagnitudeBits(xMin), MagnitudeBits(xMax), MagnitudeBits(yMin), MagnitudeBits(yMax)}) + 1;
    bits.Put(w, 5);
    bits.Put(xMin, w);
    bits.Put(xMax, w);
    bits.Put(yMin, w);
    bits.Put(yMax, w);
    bits.Align();
}

// One straight edge of dx, dy twips (each within 17 signed bits).
void PutEdge(BitPacker& bits, std::int64_t dx, std::int64_t dy)
{
    // The record stores its bit count less 2, and a signed value needs its magnitude bits plus
    // one, so n is b minus 1. Example: 65520 twips have 16 magnitude bits, giving n = 15, the most
    // the 4-bit field holds.
    const int b = std::max(MagnitudeBits(dx), MagnitudeBits(dy));
    const int n = b > 0 ? b - 1 : 0;
    bits.Put(1, 1);  // edge record
    bits.Put(1, 1);  // straight
    bits.Put(n, 4);
    if (dx != 0 && dy != 0) {
        bits.Put(1, 1);  // general line
        bits.Put(dx, n + 2);
        bits.Put(dy, n + 2);
    } else if (dy != 0) {
        bits.Put(0, 1);
        bits.Put(1, 1);  // vertical
        bits.Put(dy, n + 2);
    } else {
        bits.Put(0, 1);
        bits.Put(0, 1);
        bits.Put(dx, n + 2);
    }
}

}  // namespace

void SwfWriter::SetMovie(int width, int height, int frameCount, float fps)
{
    width_ = std::clamp(width, 0, kSwfMaxCoordinate);
    height_ = std::clamp(height, 0, kSwfMaxCoordinate);
    frameCount_ = frameCount;
    fps_ = fps;
}

void SwfWriter::FrameRateBytes(float fps, std::uint8_t& fraction, std::uint8_t& whole)
{
    double rate = std::isfinite(fps) ? std::clamp(static_cast<double>(fps), 0.0, 255.0) : 0.0;
    double integral = std::floor(rate);
    // Rounds the fraction up to 1/256ths. Example: 29.97 gives 29 and ceil(0.97 × 256) = 249.
    int frac = static_cast<int>(std::ceil((rate - integral) * 256.0));
    // Only a fraction within 1/256 of the next whole number reaches 256; it carries, and the min
    // below keeps 255.999 at 255.
    if (frac >= 256) {
        frac = 0;
        integral += 1.0;
    }
    fraction = static_cast<std::uint8_t>(frac);
    whole = static_cast<std::uint8_t>(std::min(integral, 255.0));
}

void SwfWriter::PutU8(unsigned v)
{
    const std::uint8_t b = static_cast<std::uint8_t>(v);
    sink_->Put(&b, 1);
    // written_ counts each byte sent, so Finish knows the file length.
    ++written_;
}

void SwfWriter::PutU16(unsigned v)
{
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    sink_->Put(b, 2);
    written_ += 2;
}

void SwfWriter::PutU32(std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    sink_->Put(b, 4);
    written_ += 4;
}

void SwfWriter::PutTagHeader(int code, std::uint32_t length, bool forceLong)
{
    // The code sits in the upper 10 bits and the length in the lower 6; 63 there means a 32-bit
    // length follows.
    if (length < 63 && !forceLong) {
        PutU16(static_cast<unsigned>(code) * 64 + length);
    } else {
        PutU16(static_cast<unsigned>(code) * 64 + 63);
        PutU32(length);
    }
}

bool SwfWriter::Begin(ByteSink& sink)
{
    if (frameCount_ < 0 || frameCount_ > kSwfMaxFrames)
        return false;
    sink_ = &sink;
    written_ = 0;
    framesWritten_ = 0;
    placed_ = 0;
    nextCharacter_ = 1;

    scratch_.clear();
    BitPacker bits(scratch_);
    bits.U8('F');
    bits.U8('W');
    bits.U8('S');
    bits.U8(10);
    // These two fields reserve the 32-bit length that Finish patches at offset 4.
    bits.U16(0);  // file length, written at the end
    bits.U16(0);
    PutRect(bits, 0, std::int64_t{width_} * kTwipsPerPixel, 0, std::int64_t{height_} * kTwipsPerPixel);
    std::uint8_t fraction = 0, whole = 0;
    FrameRateBytes(fps_, fraction, whole);
    bits.U8(fraction);
    bits.U8(whole);
    bits.U16(static_cast<unsigned>(frameCount_));
    sink_->Put(scratch_.data(), scratch_.size());
    written_ += scratch_.size();

    PutTagHeader(kTagFileAttributes, 4, false);
    PutU32(0x08);  // only the ActionScript 3 flag
    PutTagHeader(kTagSetBackgroundColor, 3, false);
    for (int i = 0; i < 3; ++i)
        PutU8(style_.background[i]);
    return true;
}

std::vector<std::uint8_t> SwfWriter::ShapeBody(const SwfPolygon& polygon, int shapeId) const
{
    std::vector<std::uint8_t> body;
    EncodeShape(polygon, shapeId, body);
    return body;
}

void SwfWriter::EncodeShape(const SwfPolygon& polygon, int shapeId, std::vector<std::uint8_t>& body) const
{
    body.clear();
    BitPacker bits(body);
    const int count = polygon.Count();
    // Vertices are clamped to kSwfMaxCoordinate and turned into twips, 20 per pixel.
    auto x = [&](int i) { return std::int64_t{ClampCoordinate(polygon.xy[2 * i])} * kTwipsPerPixel; };
    auto y = [&](int i) { return std::int64_t{ClampCoordinate(polygon.xy[2 * i + 1])} * kTwipsPerPixel; };

    std::int64_t xMin = x(0), xMax = x(0), yMin = y(0), yMax = y(0);
    for (int i = 1; i < count; ++i) {
        xMin = std::min(xMin, x(i));
        xMax = std::max(xMax, x(i));
        yMin = std::min(yMin, y(i));
        yMax = std::max(yMax, y(i));
    }
    bits.U16(static_cast<unsigned>(shapeId));
    PutRect(bits, xMin, xMax, yMin, yMax);  // shape bounds
    PutRect(bits, xMin, xMax, yMin, yMax);  // edge bounds
    bits.U8(0x01);                          // scaling strokes only
    bits.U8(1);                             // one fill style: solid
    bits.U8(0x00);
    bits.Rgba(style_.fill);
    bits.U8(1);                             // one line style
    // The width is clamped so that its twips fit 16 bits: 3276 × 20 = 65520.
    bits.U16(static_cast<unsigned>(std::clamp(style_.lineWidth, 0, kSwfMaxEdgePixels) * kTwipsPerPixel));
    bits.U16(0);                            // round caps and joins, no fill, scaling
    bits.Rgba(style_.line);
    // One bit is enough for index 1 of the single fill and line style.
    bits.Put(1, 4);                         // fill-index bits
    bits.Put(1, 4);                         // line-index bits

    // Style change: select line style 1 and fill style 1, move to the first vertex.
    const bool move = x(0) != 0 || y(0) != 0;
    // Flags in order: non-edge, no new styles, line style, no fill style 1, fill style 0, move.
    bits.Put(0, 1);
    bits.Put(0, 1);
    bits.Put(1, 1);
    bits.Put(0, 1);
    bits.Put(1, 1);
    // The pen starts at 0, 0, so only a first vertex elsewhere needs a move.
    bits.Put(move ? 1 : 0, 1);
    if (move) {
        const int m = std::max(MagnitudeBits(x(0)), MagnitudeBits(y(0))) + 1;
        bits.Put(m, 5);
        bits.Put(x(0), m);
        bits.Put(y(0), m);
    }
    // The fill style 0 index comes first, then the line style index, each 1 bit.
    bits.Put(1, 1);
    bits.Put(1, 1);

    const std::int64_t limit = std::int64_t{kSwfMaxEdgePixels} * kTwipsPerPixel;
    for (int i = 0; i < count; ++i) {
        const int next = i + 1 < count ? i + 1 : 0;
        const std::int64_t dx = x(next) - x(i), dy = y(next) - y(i);
        const std::int64_t longest = std::max(std::llabs(dx), std::llabs(dy));
        if (longest <= limit) {
            PutEdge(bits, dx, dy);
            continue;
        }
        // Too long for one record: equal collinear pieces in whole pixels.
        const std::int64_t pieces = (longest + limit - 1) / limit;
        const std::int64_t px = dx / kTwipsPerPixel, py = dy / kTwipsPerPixel;
        for (std::int64_t j = 0; j < pieces; ++j)
            PutEdge(bits, (px * (j + 1) / pieces - px * j / pieces) * kTwipsPerPixel,
                    (py * (j + 1) / pieces - py * j / pieces) * kTwipsPerPixel);
    }
    bits.Put(0, 6);  // end of shape
    bits.Align();
}

void SwfWriter::Frame(const std::vector<SwfPolygon>& polygons)
{
    // Without a successful Begin, or after Finish, frames are ignored.
    if (!sink_)
        return;
    int k = 0;
    for (const SwfPolygon& polygon : polygons) {
        // Empty polygons get no shape and no depth.
        if (polygon.Count() == 0)
            continue;
        // Each shape takes a fresh id, nextCharacter_ + k, kept to 16 bits.
        EncodeShape(polygon, static_cast<int>((nextCharacter_ + k) & 0xFFFF), scratch_);
        PutTagHeader(kTagDefineShape4, static_cast<std::uint32_t>(scratch_.size()), true);
        sink_->Put(scratch_.data(), scratch_.size());
        written_ += scratch_.size();
        ++k;
    }
    for (int depth = 1; depth <= k; ++depth) {
        PutTagHeader(kTagPlaceObject2, 6, false);
        // Depths filled in the previous frame are replaced in place. Example: 2 placed before and
        // 1 now moves depth 1 to the new shape and removes depth 2 below.
        PutU8(placed_ >= depth ? 0x07 : 0x06);  // matrix, character, and move when occupied
        PutU16(static_cast<unsigned>(depth));
        PutU16((nextCharacter_ + depth - 1) & 0xFFFF);
        PutU8(0);  // identity matrix
    }
    for (int depth = k + 1; depth <= placed_; ++depth) {
        PutTagHeader(kTagRemoveObject2, 2, false);
        PutU16(static_cast<unsigned>(depth));
    }
    PutTagHeader(kTagShowFrame, 0, false);
    placed_ = k;
    nextCharacter_ += static_cast<unsigned>(k);
    ++framesWritten_;
}

bool SwfWriter::Finish()
{
    if (!sink_)
        return false;
    PutTagHeader(kTagEnd, 0, false);
    const std::uint32_t length = static_cast<std::uint32_t>(written_);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
    sink_->Patch(4, bytes, 4);
    // The writer detaches, so later Frame calls do nothing.
    sink_ = nullptr;
    // Also false when the movie grew past the 32-bit length field.
    return framesWritten_ == frameCount_ && written_ <= 0xFFFFFFFFu;
}

}
