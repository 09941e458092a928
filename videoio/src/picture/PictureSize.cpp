// Picture sizes from file headers: only the few bytes that state the size are read, so a
// picture too large to hold is recognised before anything is allocated for it.
#include "videoio/PictureSize.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Deleter for File, so every early return in pictureFileSize closes the file.
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Reads count bytes at offset; false when the file is shorter.
bool ReadAt(std::FILE* f, long offset, void* out, size_t count)
{
    // The seek is absolute, so parsers pass offsets from the start of the file and never rely on
    // the current position; a short read gives false.
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(out, 1, count, f) == count;
}

// Joins the first bytes values most significant first: {0x01, 0x02} gives 0x0102 = 258; at most
// four bytes fit.
uint32_t Big(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Least significant first: {0x01, 0x02} gives 0x0201 = 513.
uint32_t Little(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Sizes above INT_MAX are stated as INT_MAX: far beyond any bound all the same.
int Clamp(uint64_t v) { return v > 0x7fffffffu ? 0x7fffffff : static_cast<int>(v); }

// Common ending of the parsers: a zero side gives -1 and leaves the outputs untouched; otherwise
// both sides are stored, clamped, and 1 is returned.
int Found(uint64_t w, uint64_t h, int* width, int* height)
{
    if (w == 0 || h == 0)
        return -1;
    *width = Clamp(w);
    *height = Clamp(h);
    return 1;
}

// The first chunk follows the 8-byte signature: 4 bytes of length, the IHDR type, then width and
// height as big-endian 32-bit values at chunk bytes 8 and 12.
int Png(std::FILE* f, int* width, int* height)
{
    uint8_t ihdr[16];
    if (!ReadAt(f, 8, ihdr, sizeof ihdr) || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return -1;
    return Found(Big(ihdr + 8, 4), Big(ihdr + 12, 4), width, height);
}

int Jpeg(std::FILE* f, int* width, int* height)
{
    long at = 2;
    for (;;) {
        uint8_t marker[2];
        if (!ReadAt(f, at, marker, 2) || marker[0] != 0xFF)
            return -1;
        if (marker[1] == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const uint8_t m = marker[1];
        // at now points at the segment's 2-byte length, which counts itself, so adding it at the
        // loop's end lands on the next marker.
        at += 2;
        if (m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7))
            continue; // markers without a segment
        if (m == 0xD9 || m == 0xDA)
            return -1; // the pictures start (or the file ends) before any frame header
        uint8_t segment[7];
        if (!ReadAt(f, at, segment, 2))
            return -1;
        const uint32_t length = Big(segment, 2);
        // A length below 2 could not cover its own field and would stop at from moving forward.
        if (length < 2)
            return -1;
        // Every marker from C0 to CF except C4, C8 and CC is taken as a frame header; in its
        // segment the height is at byte 3 and the width at 5, both big-endian 16-bit.
        const bool frameHeader = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frameHeader) {
            if (length < 7 || !ReadAt(f, at, segment, 7))
                return -1;
            return Found(Big(segment + 5, 2), Big(segment + 3, 2), width, height);
        }
        at += static_cast<long>(length);
    }
}

int Bmp(std::FILE* f, int* width, int* height)
{
    uint8_t header[12];
    if (!ReadAt(f, 14, header, sizeof header))
        return -1;
    const uint32_t size = Little(header, 4);
    if (size == 12) // the oldest header: 16-bit sizes
        return Found(Little(header + 4, 2), Little(header + 6, 2), width, height);
    // Both sides are signed here: a negative width becomes 0 so Found rejects it, and a height of
    // -480 is taken as 480.
    const int32_t w = static_cast<int32_t>(Little(header + 4, 4));
    const int32_t h = static_cast<int32_t>(Little(header + 8, 4));
    // A negative height stores the rows from the top.
    return Found(w < 0 ? 0 : static_cast<uint64_t>(w), h < 0 ? -static_cast<int64_t>(h) : h, width, height);
}

// The logical screen, widened to the first picture when it overflows the screen.
int Gif(std::FILE* f, const uint8_t* head, int* width, int* height)
{
    // Screen width and height sit at bytes 6 and 8; bit 7 of byte 10 announces a colour table of 3
    // << (n + 1) bytes, n being its low three bits, so n = 7 skips 768 bytes.
    uint64_t w = Little(head + 6, 2), h = Little(head + 8, 2);
    long at = 13;
    if (head[10] & 0x80)
        at += 3L << ((head[10] & 7) + 1);
    for (;;) {
        uint8_t block[10];
        if (!ReadAt(f, at, block, 1))
            break;
        // An image descriptor holds left, top, width and height as 16-bit values at bytes 1, 3, 5
        // and 7; left + width can exceed the screen.
        if (block[0] == 0x2C) {
            if (!ReadAt(f, at, block, 10))
                return -1;
            const uint64_t right = Little(block + 1, 2) + static_cast<uint64_t>(Little(block + 5, 2));
            const uint64_t bottom = Little(block + 3, 2) + static_cast<uint64_t>(Little(block + 7, 2));
            w = right > w ? right : w;
            h = bottom > h ? bottom : h;
            break;
        }
        // Any other byte, like running out of file, ends the scan with the size found so far.
        if (block[0] != 0x21)
            break;
        at += 2; // introducer and label, then sub-blocks up to an empty one
        for (;;) {
            uint8_t length;
            if (!ReadAt(f, at, &length, 1))
                return -1;
            at += 1 + length;
            if (length == 0)
                break;
        }
    }
    return Found(w, h, width, height);
}

int Tiff(std::FILE* f, const uint8_t* head, int* width, int* height)
{
    // The byte-order mark decides every later read: II little-endian, MM big-endian; bytes 4 to 7
    // give the first directory's offset.
    const bool little = head[0] == 'I';
    auto get = [little](const uint8_t* p, int bytes) { return little ? Little(p, bytes) : Big(p, bytes); };
    const long ifd = static_cast<long>(get(head + 4, 4));
    uint8_t count[2];
    if (!ReadAt(f, ifd, count, 2))
        return -1;
    uint64_t w = 0, h = 0;
    // Only the first directory is read, in 12-byte entries: tag, type, count, then the value field
    // at byte 8.
    const uint32_t entries = get(count, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t e[12];
        if (!ReadAt(f, ifd + 2 + 12 * static_cast<long>(i), e, sizeof e))
            return -1;
        const uint32_t tag = get(e, 2), type = get(e + 2, 2);
        const uint32_t value = type == 3 ? get(e + 8, 2) : get(e + 8, 4); // SHORT or LONG
        // A later duplicate tag overwrites an earlier one; a missing tag leaves 0, so Found fails.
        if (tag == 256)
            w = value;
        else if (tag == 257)
            h = value;
    }
    return Found(w, h, width, height);
}

// "P1" to "P6": width and height are the first two numbers after the magic, with
// comments from "#" to the end of the line. "P7": WIDTH and HEIGHT lines.
int Pnm(std::FILE* f, const uint8_t* head, int* width, int* height)
{
    std::string text;
    char buffer[512];
    // Only 512 bytes after the magic are looked at, so a header longer than that fails.
    if (std::fseek(f, 2, SEEK_SET) != 0)
        return -1;
    const size_t got = std::fread(buffer, 1, sizeof buffer, f);
    text.assign(buffer, got);
    uint64_t numbers[2] = {0, 0};
    if (head[1] == '7') {
        for (const char* key : {"WIDTH", "HEIGHT"}) {
            const size_t at = text.find(key);
            if (at == std::string::npos)
                return -1;
            // WIDTH fills slot 0 and HEIGHT slot 1; strtoull skips the blanks after the key, and
            // an unreadable value becomes 0, which Found rejects.
            numbers[key[0] == 'H'] = std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10);
        }
        return Found(numbers[0], numbers[1], width, height);
    }
    size_t at = 0;
    // Each pass skips whitespace and # comments, then needs a digit: "P6 # x\n640 480" gives 640
    // and 480.
    for (int n = 0; n < 2; ++n) {
        for (;;) {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
                ++at;
            if (at < text.size() && text[at] == '#') {
                while (at < text.size() && text[at] != '\n')
                    ++at;
                continue;
            }
            break;
        }
        if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
            return -1;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            numbers[n] = numbers[n] * 10 + static_cast<uint64_t>(text[at] - '0');
            // Saturating keeps long digit runs from overflowing; Clamp later makes them INT_MAX.
            if (numbers[n] > 0xffffffffu)
                numbers[n] = 0xffffffffu;
            ++at;
        }
    }
    return Found(numbers[0], numbers[1], width, height);
}

int WebP(std::FILE* f, int* width, int* height)
{
    // The first chunk header starts at 12, after RIFF, the file size and WEBP; its type chooses
    // the layout.
    uint8_t chunk[18];
    if (!ReadAt(f, 12, chunk, sizeof chunk))
        return -1;
    if (std::memcmp(chunk, "VP8X", 4) == 0)
        return Found(Little(chunk + 12, 3) + 1ull, Little(chunk + 15, 3) + 1ull, width, height);
    if (std::memcmp(chunk, "VP8L", 4) == 0) {
        // Both sides minus one are packed in 14-bit fields: bits = (767 << 14) | 1023 = 12567551
        // gives 1024 x 768.
        const uint32_t bits = Little(chunk + 9, 4);
        return Found((bits & 0x3fff) + 1ull, ((bits >> 14) & 0x3fff) + 1ull, width, height);
    }
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        uint8_t frame[4];
        // The sizes sit at file offset 26; only the low 14 bits of each 16-bit value are kept.
        if (!ReadAt(f, 26, frame, sizeof frame))
            return -1;
        return Found(Little(frame, 2) & 0x3fff, Little(frame + 2, 2) & 0x3fff, width, height);
    }
    return -1;
}

}  // namespace

// Nonzero when both sides are positive, within MEDIA_MAX_SIDE, and their product, taken in 64 bits
// so it cannot overflow int, is within MEDIA_MAX_PIXELS.
extern "C" int mediaSizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= MEDIA_MAX_SIDE && height <= MEDIA_MAX_SIDE &&
           static_cast<int64_t>(width) * height <= MEDIA_MAX_PIXELS;
}

// Returns 1 with the size stored, -1 for bad arguments, an unopenable file or a recognised header
// without a usable size, and 0 when no signature matches. head is zero-filled, and each got check
// makes sure the compared bytes were really read.
extern "C" int pictureFileSize(const char* fileName, int* width, int* height)
{
    if (!fileName || !width || !height)
        return -1;
    File f(std::fopen(fileName, "rb"));
    if (!f)
        return -1;
    uint8_t head[16] = {};
    const size_t got = std::fread(head, 1, sizeof head, f.get());
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got >= 8 && std::memcmp(head, kPng, 8) == 0)
        return Png(f.get(), width, height);
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return Jpeg(f.get(), width, height);
    if (got >= 2 && head[0] == 'B' && head[1] == 'M')
        return Bmp(f.get(), width, height);
    if (got >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return got >= 13 ? Gif(f.get(), head, width, height) : -1;
    if (got >= 8 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                     (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42)))
        return Tiff(f.get(), head, width, height);
    if (got >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
        std::isspace(static_cast<unsigned char>(head[2])))
        return Pnm(f.get(), head, width, height);
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        return WebP(f.get(), width, height);
    // The kSun signature is followed by width and height as big-endian 32-bit values, read
    // straight from head.
    static const uint8_t kSun[4] = {0x59, 0xA6, 0x6A, 0x95};
    if (got >= 12 && std::memcmp(head, kSun, 4) == 0)
        return Found(Big(head + 4, 4), Big(head + 8, 4), width, height);
    return 0;
}
