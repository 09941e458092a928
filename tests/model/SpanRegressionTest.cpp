// Spans of known key pairs must keep giving exactly the same polygons: the paired left
// polygon, the displacements and an in-between frame are checked bit for bit against
// digests recorded from the pairing as it was first written and checked against the
// plain passes. Any change to the span construction that alters one vertex or one
// displacement by one bit shows up here.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "model/KeyframeInterpolation.h"
#include "geometry/LayerBuffer.h"

using namespace ombrelix;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// An irregular closed outline with n vertices (the shape of the span benchmark).
VertexList Outline(int n, float cx, float cy, float radius, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-4.0f, 4.0f);
    VertexList v(1, nullptr);
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(n);
        const float r = radius + 25.0f * std::sin(5.0f * a) + jitter(rng);
        v.Append(std::round(cx + r * std::cos(a)), std::round(cy + 0.9f * r * std::sin(a)));
    }
    return v;
}

// A star-like outline with random radii, deep notches included; off the pixel grid when
// asked.
VertexList Star(int n, float cx, float cy, float radius, unsigned seed, bool offGrid)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> scale(0.3f, 1.0f);
    VertexList v(1, nullptr);
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(n);
        const float r = radius * scale(rng);
        const float x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        v.Append(offGrid ? x : std::round(x), offGrid ? y : std::round(y));
    }
    return v;
}

// Random points in a box: a self-crossing polygon whose fill falls apart.
VertexList Scatter(int n, float x0, float y0, float x1, float y1, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> x(static_cast<int>(x0), static_cast<int>(x1));
    std::uniform_int_distribution<int> y(static_cast<int>(y0), static_cast<int>(y1));
    VertexList v(1, nullptr);
    for (int i = 0; i < n; ++i)
        v.Append(static_cast<float>(x(rng)), static_cast<float>(y(rng)));
    return v;
}

std::uint64_t Mix(std::uint64_t h, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        h ^= (bits >> (8 * i)) & 0xffu;
        h *= 1099511628211ull;
    }
    return h;
}

std::uint64_t Digest(const VertexList& v)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const Vertex& p : v) {
        h = Mix(h, p.x);
        h = Mix(h, p.y);
    }
    return h;
}

std::uint64_t Digest(const std::vector<std::pair<float, float>>& d)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const auto& p : d) {
        h = Mix(h, p.first);
        h = Mix(h, p.second);
    }
    return h;
}

class SpanRegressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VertexList::frameWidth = kWidth;
        VertexList::frameHeight = kHeight;
        buffers.Add(1);
    }
    LayerBufferSet buffers{kWidth, kHeight};
};

}

TEST_F(SpanRegressionTest, KnownKeyPairsGiveTheRecordedSpans)
{
    struct Case {
        std::string what;
        VertexList left, right;
        int count;                  // vertices of the paired left polygon
        std::uint64_t first, displacements, middle;
    };
    const Case cases[] = {
        {"large outline, 40 to 600", Outline(40, 930, 540, 480, 1), Outline(600, 990, 530, 500, 2),
         575, 0xc2b3b976b9fcc980ull, 0xbb27b39ee4ff7f47ull, 0xcfede34d82665b6aull},
        {"large outline, 600 to 600", Outline(600, 930, 540, 480, 1), Outline(600, 990, 530, 500, 2),
         575, 0x6a5d50b22616ed00ull, 0xfd5eb79be94dcf39ull, 0x0d4588f8ddae5e94ull},
        {"large outline, 600 to 40", Outline(600, 930, 540, 480, 3), Outline(40, 990, 530, 500, 4),
         551, 0xf6e1331f0d9c42e1ull, 0x3a45ab687a67f67eull, 0xd866b6d94f874d69ull},
        {"triangle to 300", Outline(3, 400, 400, 120, 5), Outline(300, 700, 500, 300, 6),
         280, 0x4e5605258c7d79d0ull, 0x340aec4fc6b0b984ull, 0x288bb7fb0b124d62ull},
        {"notched stars, 60 to 400", Star(60, 900, 500, 420, 7, false), Star(400, 950, 560, 380, 8, false),
         396, 0x8e4263d2f8ca77d5ull, 0xd41510026e55c77cull, 0x1b61e44c608ec2aaull},
        {"stars off the grid, 25 to 250", Star(25, 500, 500, 200, 9, true), Star(250, 520, 480, 260, 10, true),
         249, 0xe1e48aa9433b4c35ull, 0x2a09358d3d024b8bull, 0xde58b2c0fa223705ull},
        {"crossing scatter, 12 to 150", Scatter(12, 100, 100, 900, 800, 11), Scatter(150, 300, 200, 1200, 900, 12),
         150, 0xb88886322578866eull, 0x3411767ae57206d2ull, 0xe808dff3f6c9e839ull},
        {"partly outside the frame", Outline(30, 100, 100, 300, 13), Outline(200, 1800, 1000, 350, 14),
         190, 0xba8fe2cb8742f8d3ull, 0xa71ed8d589f31ab2ull, 0xf88edf09bc67cd1full},
        {"small to large", Outline(20, 960, 540, 15, 15), Outline(500, 960, 540, 500, 16),
         474, 0x21cb18c0ef1a5983ull, 0xc6326fef4f426c11ull, 0xc1fb54a0ff994183ull},
    };
    for (const Case& c : cases) {
        KeyframeInterpolation span(1, &c.left, &c.right, 0, 10, &buffers);
        span.Evaluate(4);
        EXPECT_EQ(span.first.GetCount(), c.count) << c.what;
        EXPECT_EQ(Digest(span.first), c.first) << c.what;
        EXPECT_EQ(Digest(span.displacements), c.displacements) << c.what;
        EXPECT_EQ(Digest(*span.work), c.middle) << c.what;
    }
}
