// The parsing of mask rows beside the reading of the table: polygons come back in the
// order the rows went in, on the caller's thread, with rows whose text cannot be trusted
// marked, and a failure of the caller's handler ends the parsing without a hang.

#include "project/MaskBatchParser.h"
#include "project/ProjectFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ombrelix;

namespace {

struct Received {
    int layerId;
    int frame;
    bool parsed;
    std::string points;
};

std::string Points(const VertexList& polygon)
{
    std::string out;
    for (const Vertex& v : polygon)
        out += std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) + ";";
    return out;
}

}

TEST(MaskBatchParser, HandsBackEveryRowInOrderOnTheCallersThread)
{
    struct Row {
        int count;
        const char* text;
        const char* points;  // null: the row is not a polygon the program can take
    };
    const Row rows[] = {
        {3, "1,2,30,2,15,20", "1,2;30,2;15,20;"},
        {2, "1,2,3", nullptr},                       // fewer numbers than the count
        {3, "1,2,3,4,5,x", nullptr},                 // not a vertex text
        {3, "-64,-48,128,96,0,0", "-64,-48;128,96;0,0;"},  // the farthest points taken
        {3, "-65,0,1,1,2,2", nullptr},               // beyond one frame size around it
        {1, "7,8,9,9", "7,8;"},                      // extra numbers ignored
    };
    const std::thread::id caller = std::this_thread::get_id();
    // Enough rows for many batches, so that every worker has some.
    constexpr int kRounds = 700;
    for (int threads : {0, 1, 3}) {
        std::vector<Received> got;
        bool onCaller = true;
        MaskBatchParser parser(64, 48, threads, [&](const MaskBatchParser::Row& row, std::unique_ptr<VertexList> p) {
            onCaller = onCaller && std::this_thread::get_id() == caller;
            if (p) {
                EXPECT_EQ(p->GetObjectId(), row.layerId);
                EXPECT_EQ(p->buffer, row.buffer);
            }
            got.push_back({row.layerId, row.frame, p != nullptr, p ? Points(*p) : std::string()});
        });
        int frame = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const Row& r : rows)
                parser.Add({round % 5, frame++, r.count, false, nullptr}, r.text);
        parser.Finish();
        EXPECT_TRUE(onCaller) << threads;
        ASSERT_EQ(got.size(), static_cast<std::size_t>(kRounds) * std::size(rows)) << threads;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Row& r = rows[i % std::size(rows)];
            ASSERT_EQ(got[i].frame, static_cast<int>(i)) << threads;
            ASSERT_EQ(got[i].layerId, static_cast<int>(i / std::size(rows)) % 5);
            ASSERT_EQ(got[i].parsed, r.points != nullptr) << r.text;
            if (r.points)
                ASSERT_EQ(got[i].points, r.points);
        }
    }
}

TEST(MaskBatchParser, AFailingHandlerEndsTheParsing)
{
    for (int threads : {0, 2}) {
        int handled = 0;
        bool thrown = false;
        try {
            MaskBatchParser parser(64, 48, threads, [&](const MaskBatchParser::Row&, std::unique_ptr<VertexList>) {
                if (++handled == 1500)
                    throw std::runtime_error("model full");
            });
            for (int f = 0; f < 5000; ++f)
                parser.Add({1, f, 3, false, nullptr}, "1,2,30,2,15,20");
            parser.Finish();
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown) << threads;
        EXPECT_EQ(handled, 1500) << threads;
    }
}

TEST(MaskBatchParser, PacksEveryTextAsTheReadingTheCheckAndThePackingInTurnDo)
{
    // The one-pass reading of the usual texts gives what reading the text, checking the
    // polygon and packing it give, for texts of every shape; a text it refuses leaves
    // what was packed before it.
    struct Case {
        const char* text;
        int count;
    };
    const std::string longText = [] {
        std::string t;
        for (int i = 0; i < 700; ++i)
            t += (i ? "," : "") + std::to_string((i * 37) % 192 - 64) + "," + std::to_string((i * 53) % 144 - 48);
        return t;
    }();
    const Case cases[] = {
        {"10,20,30,40,5,60", 3},
        {"10,20,30,40,5,60", 2},          // numbers past the points are read and passed over
        {"10,20,30,40,5,60,7", 3},
        {"-5,-6,7,8,0,0", 3},
        {"-64,-48,128,96,0,0", 3},        // the farthest points a 64 x 48 frame takes
        {"-65,0,1,1,2,2", 3},             // one pixel beyond
        {"0,-49,1,1,2,2", 3},
        {"129,0,1,1,2,2", 3},
        {"0,97,1,1,2,2", 3},
        {"10,20,30", 2},                  // fewer numbers than the points want
        {"", 1},
        {",,,", 2},                       // empty numbers read 0
        {"1,2,3,4,", 3},                  // an empty number after the last comma
        {"1,2,3,", 2},
        {"-,1,2,3", 2},                   // a sign alone reads 0
        {"5-3,-,--5,-5-3", 2},            // signs in odd places: atoi's reading
        {"0012,0003,1,1", 2},
        {"0000000012,3,1,1", 2},          // ten digits, in range
        {"99999999999,3,1,1", 2},         // far beyond the int range
        {"1,2,3,4x", 1},                  // a character no vertex text has, past the points
        {"1,2); DROP TABLE VO;--", 1},
        {"1.5,2,3,4", 2},
        {"1,2,3,4", 0},
        {"1,2,3,4", -1},
        {"1, 2", 1},
        {longText.c_str(), 700},
        {longText.c_str(), 699},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 40) + " / " + std::to_string(c.count));
        const std::vector<std::uint8_t> before = {7, 7, 7};
        std::vector<std::uint8_t> expected = before;
        std::vector<float> xy(2 * static_cast<std::size_t>(std::max(c.count, 0)) + 1);
        const bool kept = c.count > 0 && ParseVertexText(std::string_view(c.text), c.count, xy.data()) &&
                          MaskPolygonWithinBounds(xy.data(), c.count, 64, 48);
        if (kept)
            PackedPoints::Pack(xy.data(), c.count, expected);
        std::vector<std::uint8_t> packed = before;
        EXPECT_EQ(PackVertexText(c.text, c.count, 64, 48, packed), kept);
        EXPECT_EQ(packed, expected);
    }
}
