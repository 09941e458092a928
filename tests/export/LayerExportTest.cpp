// The exports of the layer model: one SWF animation per layer and the XML description,
// driven frame by frame like every export, with key and interpolated masks; files that
// cannot be made are reported and nothing half-written stays.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/ExportJob.h"
#include "export/LayerExportCommands.h"
#include "export/SwfExporter.h"
#include "export/XmlExporter.h"
#include "model/KeyframeInterpolation.h"
#include "model/VOManager.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/fixtures/TempDir.h"
#include "tests/main/TestPrompter.h"
#include "geometry/LayerBuffer.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a fresh buffer set, a model of 10 frames at 25 fps and 160×120, and an empty
// temporary folder.
class LayerExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These sizes are static, so they are shared by every VertexList. Setting them in each
        // SetUp keeps one test from leaking its sizes into the next.
        VertexList::frameWidth = kWidth;
        VertexList::frameHeight = kHeight;
    }

    // The layer's buffer is added before the layer itself. Passing the current layer count as the
    // position appends the layer at the end.
    VO* Layer(int id, int r, int g, int b)
    {
        buffers.Add(id);
        VO* layer = model.AddLayer(id, model.GetLayerCount(), false);
        layer->red = static_cast<std::uint8_t>(r);
        layer->green = static_cast<std::uint8_t>(g);
        layer->blue = static_cast<std::uint8_t>(b);
        return layer;
    }
    void Key(int id, int f, std::vector<float> xy)
    {
        // The flat list holds x,y pairs, so a list of six floats makes a three-vertex mask.
        // Because this ASSERT sits inside a helper, it only leaves the helper; the calling test
        // goes on.
        ASSERT_NE(model.AddKeyMask(id, f, new VertexList(buffers.Find(id), xy.data(), static_cast<int>(xy.size() / 2)),
                                   false),
                  nullptr);
    }
    // Runs without a frame source or progress over every frame of the model, 0 to GetFrameCount()
    // - 1.
    ExportOutcome Run(Exporter& exporter)
    {
        ExportJob job(exporter, nullptr, nullptr);
        return job.Run({0, model.GetFrameCount() - 1, false});
    }
    // The polygon the canvas shows for an interpolated frame, truncated as the SWF has it.
    std::vector<int> Evaluated(int id, int f)
    {
        VOP* mask = model.GetMask(id, f);
        // Evaluate fills span->work for frame f, which is then read. The casts truncate toward
        // zero: 12.9 becomes 12, and -0.5 becomes 0.
        mask->span->Evaluate(f);
        std::vector<int> xy;
        for (const Vertex& v : mask->span->work->Vertices()) {
            xy.push_back(static_cast<int>(v.x));
            xy.push_back(static_cast<int>(v.y));
        }
        return xy;
    }

    static constexpr int kWidth = 160, kHeight = 120;
    // The buffers are declared before the model, which holds a pointer to them. Member order
    // therefore guarantees they exist when the model is built.
    LayerBufferSet buffers{kWidth, kHeight};
    VOManager model{25.0f, 10, kWidth, kHeight, &buffers};
    TempDir dir{"ombrelix-layer-export"};
};

}  // namespace

TEST_F(LayerExport, OneSwfPerLayerWithItsMasksFrameByFrame)
{
    Layer(1, 255, 0, 0);
    Layer(2, 0, 0, 255);
    for (int f = 3; f <= 5; ++f)
        Key(1, f, {12.9f, -0.5f, 40, 10, 30, 50 + float(f)});
    Key(2, 0, {10, 10, 60, 10, 60, 60, 10, 60});
    Key(2, 4, {30, 30, 80, 30, 80, 80, 30, 80});
    ASSERT_NE(model.Interpolate(2, 1, 0, 4), nullptr);

    const std::string base = dir.file("clip");
    // Each layer gets its own file, named base + "-layer_<id>.swf".
    SwfExporter exporter(model, base, 128);
    ASSERT_EQ(Run(exporter), ExportOutcome::Done);
    EXPECT_EQ(exporter.WrittenFiles(), (std::vector<std::string>{base + "-layer_1.swf", base + "-layer_2.swf"}));

    const ParsedSwf first = ParseSwf(base + "-layer_1.swf");
    EXPECT_TRUE(first.problems.empty()) << ::testing::PrintToString(first.problems);
    EXPECT_EQ(first.width, kWidth);
    // The SWF header stores the frame rate as 8.8 fixed point, so 25 fps reads as 25 × 256 = 6400.
    EXPECT_EQ(first.rate, 25 * 256);
    // One SWF frame for each of the model's 10 frames, including frames with no mask.
    ASSERT_EQ(first.frames.size(), 10u);
    for (int f = 0; f < 10; ++f) {
        if (f < 3 || f > 5) {
            EXPECT_TRUE(first.frames[f].empty()) << f;
            continue;
        }
        ASSERT_EQ(first.frames[f].size(), 1u) << f;
        // The polygon is stored truncated: 12.9 becomes 12 and -0.5 becomes 0, matching what
        // Evaluated computes.
        EXPECT_EQ(first.frames[f][0], (std::vector<int>{12, 0, 40, 10, 30, 50 + f})) << f;
    }

    const ParsedSwf second = ParseSwf(base + "-layer_2.swf");
    EXPECT_TRUE(second.problems.empty()) << ::testing::PrintToString(second.problems);
    ASSERT_EQ(second.frames.size(), 10u);
    for (int f = 1; f < 4; ++f) {
        ASSERT_EQ(second.frames[f].size(), 1u) << f;
        // Frames 1 to 3 must match the interpolated polygon the canvas would draw.
        EXPECT_EQ(second.frames[f][0], Evaluated(2, f)) << "interpolated frame " << f;
    }
    // Frame 5 comes after layer 2's last key and holds no shape.
    EXPECT_TRUE(second.frames[5].empty());
}

TEST_F(LayerExport, SwfRefusalsAndFailures)
{
    {
        SCOPED_TRACE("no layer writes no file");
        SwfExporter exporter(model, dir.file("none"), 128);
        // With no layer, the export still succeeds but creates no file.
        EXPECT_EQ(Run(exporter), ExportOutcome::Done);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    Layer(1, 1, 2, 3);
    {
        SCOPED_TRACE("more frames than the format counts");
        LayerBufferSet bigBuffers{kWidth, kHeight};
        // One frame more than the format can count. The job must fail with TooManyFrames before
        // creating any file.
        VOManager big{25.0f, kSwfMaxFrames + 1, kWidth, kHeight, &bigBuffers};
        bigBuffers.Add(1);
        big.AddLayer(1, 0, false);
        SwfExporter exporter(big, dir.file("long"), 128);
        ExportJob job(exporter, nullptr, nullptr);
        EXPECT_EQ(job.Run({0, big.GetFrameCount() - 1, false}), ExportOutcome::Failed);
        EXPECT_EQ(job.Error().kind, ExportError::TooManyFrames);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    {
        SCOPED_TRACE("a folder that takes no file");
        UnwritableFolder locked(dir.path().string());
        SwfExporter exporter(model, locked.file("clip"), 128);
        ExportJob job(exporter, nullptr, nullptr);
        EXPECT_EQ(job.Run({0, 9, false}), ExportOutcome::Failed);
        EXPECT_EQ(job.Error().kind, ExportError::CannotCreate);
        // The failure names the first layer's file, not the base name that was given.
        EXPECT_EQ(job.Error().file, locked.file("clip-layer_1.swf"));
        EXPECT_FALSE(job.Error().detail.empty());
        EXPECT_EQ(job.Error().detail, CreationRefusal(locked.file("clip-layer_1.swf")));
        EXPECT_FALSE(std::filesystem::exists(locked.file("clip-layer_1.swf")));
    }
    {
        SCOPED_TRACE("a missing folder");
        // The folder "missing" does not exist, so creating the file fails with CannotCreate.
        SwfExporter exporter(model, dir.file("missing/clip"), 128);
        ExportJob job(exporter, nullptr, nullptr);
        EXPECT_EQ(job.Run({0, 9, false}), ExportOutcome::Failed);
        EXPECT_EQ(job.Error().kind, ExportError::CannotCreate);
    }
}

TEST_F(LayerExport, XmlDescribesLayersAndEveryMask)
{
    VO* top = Layer(1, 10, 20, 30);
    // The name contains markup characters that must be escaped. The description's non-ASCII text
    // must pass through unchanged, and the & in the URL must also be escaped.
    top->SetName("a<b&c");
    top->SetUrl("http://x.example/?a=1&b=2");
    top->SetDescription("Visage — gauche");
    // Layer 2 is hidden, yet its masks still appear in the XML below.
    Layer(2, 40, 50, 60)->hidden = true;
    Key(1, 0, {1, 1, 9, 1, 5, 7});
    Key(2, 0, {10.2f, 3.5f, 20, 3.5f, 15, 12});
    Key(2, 4, {30, 30, 40, 30, 40, 40, 30, 40});
    ASSERT_NE(model.Interpolate(2, 1, 0, 4), nullptr);
    model.videoDir = "/videos";
    model.videoName = "clip.avi";

    const std::string path = dir.file("out.xml");
    XmlExporter exporter(model, path, model.videoDir + "/" + model.videoName);
    ASSERT_EQ(Run(exporter), ExportOutcome::Done);
    const std::string xml = ReadFile(path);
    EXPECT_EQ(XmlLintProblems(path), "");

    // The video file element holds the path exactly as passed to the exporter.
    EXPECT_NE(xml.find("<file>/videos/clip.avi</file>\n"), std::string::npos);
    EXPECT_NE(xml.find("<name>a&lt;b&amp;c</name>\n<description>Visage — gauche</description>\n"
                       "<url>http://x.example/?a=1&amp;b=2</url>\n"),
              std::string::npos);
    // Frame 0: the deeper layer (2) first.
    const std::size_t masks = xml.find("<masks>\n");
    ASSERT_NE(masks, std::string::npos);
    // The points here are rounded rather than truncated as in the SWF: 10.2 becomes 10 and 3.5
    // becomes 4. Each point is followed by a space, including the last.
    EXPECT_EQ(xml.find("<masks>\n<mask>\n<layer>2</layer>\n<frame>0</frame>\n<vertex_count>3</vertex_count>\n"
                       "<polygon points=\"10,4 20,4 15,12 \"/>\n</mask>\n"
                       "<mask>\n<layer>1</layer>\n<frame>0</frame>\n<vertex_count>3</vertex_count>\n"
                       "<polygon points=\"1,1 9,1 5,7 \"/>\n</mask>\n"),
              masks);
    // Frames 1 to 3 hold the interpolated polygons with their own vertex counts.
    for (int f = 1; f <= 3; ++f) {
        // Each interpolated frame must carry the vertex count of its own evaluated polygon.
        const std::string frameTag = "<frame>" + std::to_string(f) + "</frame>\n<vertex_count>" +
                                     std::to_string(Evaluated(2, f).size() / 2) + "</vertex_count>";
        EXPECT_NE(xml.find(frameTag), std::string::npos) << f;
    }
    // The last 21 characters are exactly "</masks>\n</ombrelix>\n", so the document ends with
    // nothing after its closing tag.
    EXPECT_EQ(xml.substr(xml.size() - 21), "</masks>\n</ombrelix>\n");
}

TEST_F(LayerExport, XmlOfALayerWithoutMasks)
{
    Layer(1, 1, 2, 3);
    const std::string path = dir.file("empty.xml");
    XmlExporter exporter(model, path, "clip.avi");
    ASSERT_EQ(Run(exporter), ExportOutcome::Done);
    const std::string xml = ReadFile(path);
    // A layer without masks still produces an empty masks element.
    EXPECT_NE(xml.find("</layers>\n<masks>\n</masks>\n</ombrelix>\n"), std::string::npos);

    XmlExporter nowhere(model, dir.file("missing/out.xml"), "clip.avi");
    ExportJob job(nowhere, nullptr, nullptr);
    EXPECT_EQ(job.Run({0, 9, false}), ExportOutcome::Failed);
    EXPECT_EQ(job.Error().kind, ExportError::CannotCreate);
    EXPECT_FALSE(job.Error().detail.empty());
    // The detail must equal what CreationRefusal reports for the path that could not be made.
    EXPECT_EQ(job.Error().detail, CreationRefusal(dir.file("missing/out.xml")));
}

// The menu commands: the file question, the one question before replacing files, and
// one message when the files cannot be made.
TEST_F(LayerExport, SwfCommandAsksOnceBeforeReplacingFiles)
{
    // Only layer 1 gets a mask; layer 2's file is still written when the command goes ahead.
    Layer(1, 1, 2, 3);
    Layer(2, 4, 5, 6);
    Key(1, 0, {1, 1, 9, 1, 5, 7});
    const std::string chosen = dir.file("clip.swf");
    const std::string first = dir.file("clip-layer_1.swf"), second = dir.file("clip-layer_2.swf");
    // Only the first layer's file exists beforehand, and the single question must name it.
    std::ofstream(first) << "old";

    TestPrompter prompter;
    prompter.files = {chosen};
    prompter.answers = {Prompter::Answer::No};
    // Answering No leaves the old file untouched and writes no other layer's file either.
    ExportLayersAsSwf(prompter, model, "clip", 0.5f);
    ASSERT_EQ(prompter.shown.size(), 2u);  // the file, then one question
    EXPECT_EQ(prompter.shown[1].kind, "question");
    EXPECT_NE(prompter.shown[1].text.find(first), std::string::npos);
    EXPECT_EQ(ReadFile(first), "old");
    EXPECT_FALSE(std::filesystem::exists(second));

    prompter.shown.clear();
    prompter.files = {chosen};
    prompter.answers = {Prompter::Answer::Yes};
    ExportLayersAsSwf(prompter, model, "clip", 0.5f);
    // After Yes, the files are replaced without any message shown.
    EXPECT_EQ(prompter.Messages(), std::vector<std::string>{});
    EXPECT_TRUE(ParseSwf(first).problems.empty());
    EXPECT_TRUE(ParseSwf(second).problems.empty());
    // The extension is stripped from the chosen name to form the base, so "clip.swf" itself is
    // never created.
    EXPECT_FALSE(std::filesystem::exists(chosen));  // the name chosen is only the base

    // Fresh names: no question.
    prompter.shown.clear();
    // With no extension, the whole name is the base. None of its files exist yet, so only the file
    // question is shown.
    prompter.files = {dir.file("other")};  // no extension: the name is the base
    ExportLayersAsSwf(prompter, model, "clip", 0.5f);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir.file("other-layer_2.swf")));
}

TEST_F(LayerExport, CommandsReportFilesTheyCannotMake)
{
    Layer(1, 1, 2, 3);
    TestPrompter prompter;
    prompter.files = {dir.file("missing/clip.swf")};
    // The single message names the first layer's file that could not be made, not the name that
    // was chosen.
    ExportLayersAsSwf(prompter, model, "clip", 0.5f);
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_NE(prompter.Messages()[0].find(dir.file("missing/clip-layer_1.swf")), std::string::npos);

    prompter.shown.clear();
    prompter.files = {dir.file("missing/clip.xml")};
    ExportLayersAsXml(prompter, model, "clip", "/v/clip.avi");
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_NE(prompter.Messages()[0].find(dir.file("missing/clip.xml")), std::string::npos);

    prompter.shown.clear();
    prompter.files = {dir.file("clip.xml")};
    ExportLayersAsXml(prompter, model, "clip", "/v/clip.avi");
    // A successful export shows no message and leaves well-formed XML.
    EXPECT_TRUE(prompter.Messages().empty());
    EXPECT_EQ(XmlLintProblems(dir.file("clip.xml")), "");
}
