// The parsing of mask rows beside the reading of the table: polygons come back in the
// order the rows went in, on the caller's thread, with rows whose text cannot be trusted
// marked, and a failure of the caller's handler ends the parsing without a hang.

#include "project/MaskBatchParser.h"

#include <gtest/gtest.h>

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
