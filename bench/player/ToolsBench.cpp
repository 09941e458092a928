// The editing tools' costs at 1080p: one magic-wand drag step against a bare flood fill
// of the same range; the brush release (largest region and polygon rebuild); dilating a
// layer's masks over a 1,000-frame selection (mask loading, the filter and the journal in
// the project file) against raw SQLite inserts of the same rows in one transaction plus
// the bare dilations.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <sqlite3.h>

#include "bench/BenchReport.h"
#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/CanvasEditor.h"
#include "player/PlayerHost.h"
#include "player/tools/MouseProtocol.h"
#include "project/FrameCommand.h"
#include "project/Project.h"
#include "project/ProjectFormat.h"
#include "bench/SilentPrompter.h"
#include "project/Prompter.h"
#include "tests/fixtures/TempDir.h"
#include "geometry/LayerBuffer.h"

using namespace ombrelix;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Length of the selection used by BM_DilateSelection and the number of rows written by its raw
// peer.
constexpr int kFrames = 1000;

using ombrelix::bench::SilentPrompter;

// Answers with fixed values: layer 1 selected, frame 0 visible, and a selection covering frames 0
// to kFrames − 1, which is every frame of a kFrames-frame model.
class Panel : public LayerPanelLink {
public:
    int GetSelectedObjectId() const override { return 1; }
    int GetFirstVisibleFrame() const override { return 0; }
    int GetLastVisibleFrame() const override { return 0; }
    void GetSelectionRange(int& first, int& last) const override
    {
        first = 0;
        last = kFrames - 1;
    }
};

// Carries the canvas's mask commands out on the model, as the dispatcher does.
class Dispatcher : public PlayerHost {
public:
    // Handles only mask edits and ranged mask deletions; every other command code is ignored.
    // model must be set, as Setup does, before any command arrives.
    void DispatchCommand(int code, FrameCommandData& data) override
    {
        if (code == FRAMECMD_MASK_EDITED)
            model->CommitMaskEdit(data.layerId, data.frame, data.groupedBefore, data.groupedAfter);
        else if (code == FRAMECMD_DELETE_MASKS && data.rangeGiven)
            model->DeleteMasks(data.layerId, data.spanFirst, data.spanLast);
    }
    VOManager* model = nullptr;
};

// The display hooks do nothing, and shift and the right button always read as released, so the
// tools only ever see a plain left-button gesture.
class Canvas : public CanvasEditor {
public:
    void SelectBrushTool() override {}
    void RepaintCanvas(bool, bool) override {}
    void ShowToolCursor(ToolCursor) override {}
    void ShowBusy(bool) override {}
    bool ShiftHeld() const override { return false; }
    bool RightButtonHeld() const override { return false; }

    MouseProtocol mouse{*this};
};

// A frame of soft colour regions with grain, as a camera would give, and an object of
// even colour in the middle (about 250,000 pixels) for the wand to pick.
std::vector<std::uint8_t> TexturedFrame()
{
    // Noise at 1/16 size (120 × 67) is upscaled with cubic interpolation, which turns it into soft
    // colour regions.
    cv::Mat noise(kHeight / 16, kWidth / 16, CV_8UC3);
    cv::RNG rng(11);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat frame;
    cv::resize(noise, frame, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
    // The even object: an ellipse centred on the frame with semi-axes 330 and 240. π × 330 × 240 ≈
    // 248,800 pixels.
    cv::ellipse(frame, cv::Point(960, 540), cv::Size(330, 240), 0, 0, 360, cv::Scalar(200, 60, 40), cv::FILLED);
    cv::Mat grain(kHeight, kWidth, CV_8UC3);
    rng.fill(grain, cv::RNG::NORMAL, 0, 4);
    frame += grain;
    // The Mat was freshly allocated and is continuous, so datastart..dataend holds exactly 1920 ×
    // 1080 × 3 bytes, row by row.
    return std::vector<std::uint8_t>(frame.datastart, frame.dataend);
}

// An irregular polygon of about 440 x 330 pixels, inside the even object.
VertexList* Blob(LayerBuffer* buffer, int id, float shift)
{
    auto* v = new VertexList(id, buffer);
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * M_PI * i / 200;
        const double r = 1.0 + 0.1 * std::sin(5 * a);
        v->Append(static_cast<float>(900 + shift + 200 * r * std::cos(a)), static_cast<float>(540 + 150 * r * std::sin(a)));
    }
    return v;
}

// Member order matters: buffers exists before model receives its address, and host and panel exist
// before canvas is linked to them.
struct Setup {
    LayerBufferSet buffers{kWidth, kHeight};
    std::unique_ptr<VOManager> model;
    Panel panel;
    Dispatcher host;
    Canvas canvas;
    explicit Setup(int frames)
    {
        VertexList::frameWidth = kWidth;
        VertexList::frameHeight = kHeight;
        model = std::make_unique<VOManager>(25.0f, frames, kWidth, kHeight, &buffers);
        model->AddLayer(1, 0, false);
        // Creates layer 1's buffer, which Blob and the benchmarks later fetch with Find(1).
        buffers.Add(1);
        host.model = model.get();
        canvas.SetModel(model.get());
        canvas.SetLayerBuffers(&buffers);
        canvas.SetLayerSelection(&panel);
        canvas.SetMainFrame(&host);
        canvas.frameWidth = kWidth;
        canvas.frameHeight = kHeight;
        canvas.frameCount = frames;
        canvas.workingFrame = TexturedFrame();
        // A zeroed scratch mask of one byte per pixel.
        canvas.maskScratch.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
        canvas.imageOpen = true;
    }
};

// The same tolerance on all three channels.
cv::Scalar WandRange(int s) { return cv::Scalar(s, s, s); }

void BM_WandDragStep(benchmark::State& state)
{
    Setup s(1);
    s.model->AddKeyMask(1, 0, Blob(s.buffers.Find(1), 1, 0), false);
    s.canvas.LoadFrameMasks(0);
    // Sensitivity 30 matches WandRange(30) in BM_BareFloodFill, so the two runs compare the same
    // range.
    s.canvas.settings.wandSensitivity = 30;
    s.canvas.tools.wandFilling = true;
    ToolEvent e;
    // The seed point is the ellipse's centre, so the wand picks the even object.
    e.x = 960;
    e.y = 540;
    e.leftDown = true;
    for (auto _ : state)
        s.canvas.mouse.Tools().wand.DragTo(e);
}

void BM_BareFloodFill(benchmark::State& state)
{
    const std::vector<std::uint8_t> rgb = TexturedFrame();
    cv::Mat frame(kHeight, kWidth, CV_8UC3, const_cast<std::uint8_t*>(rgb.data()));
    // floodFill needs a mask two pixels larger than the image in each dimension.
    cv::Mat mask(kHeight + 2, kWidth + 2, CV_8UC1);
    for (auto _ : state) {
        // Nonzero mask pixels stop the fill, so the mask is cleared each iteration. Otherwise
        // later fills would find everything already marked.
        mask.setTo(0);
        cv::floodFill(frame, mask, cv::Point(960, 540), cv::Scalar(), nullptr, WandRange(30), WandRange(30),
                      4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (255 << 8));
        benchmark::DoNotOptimize(mask.data);
    }
}

void BM_BrushRelease(benchmark::State& state)
{
    Setup s(1);
    s.model->AddKeyMask(1, 0, Blob(s.buffers.Find(1), 1, 0), false);
    LayerBuffer* buffer = s.buffers.Find(1);
    s.canvas.LoadFrameMasks(0);
    // The bitmap a stroke left: the mask with a stroke across its edge and a stray dot.
    std::vector<std::uint8_t> painted(buffer->maskBytes.begin(), buffer->maskBytes.end());
    cv::Mat p(kHeight, kWidth, CV_8UC1, painted.data());
    cv::line(p, {1050, 540}, {1300, 600}, cv::Scalar(255), 14);
    cv::circle(p, {300, 300}, 10, cv::Scalar(255), cv::FILLED);
    // Copied once before the loop because each release rebuilds the polygon.
    const std::vector<Vertex> polygon = s.model->GetMaskPolygon(1, 0)->Vertices();
    ToolEvent e;
    for (auto _ : state) {
        // Untimed reset: the original polygon is restored, the masks reloaded, the painted bitmap
        // written back and the painting flags set. Each timed release therefore starts from the
        // same state.
        state.PauseTiming();
        VertexList* mask = s.model->GetMaskPolygon(1, 0);
        mask->Clear();
        for (const Vertex& v : polygon)
            mask->Append(v.x, v.y);
        s.canvas.LoadFrameMasks(0);
        std::copy(painted.begin(), painted.end(), buffer->maskBytes.begin());
        s.canvas.tools.brushPainting = true;
        VertexList::painting = true;
        state.ResumeTiming();
        s.canvas.mouse.LeftRelease(e);
    }
}

std::string ProjectPath(test::TempDir& dir, const char* name)
{
    const std::string path = dir.file(name);
    // Deletes any file left by an earlier iteration so the Project creates a new one.
    fs::remove(path);
    return path;
}

void BM_DilateSelection(benchmark::State& state)
{
    test::TempDir dir("ombrelix-bench-tools");
    SilentPrompter prompter;
    for (auto _ : state) {
        state.PauseTiming();
        // A new 1000-frame model and project for each iteration. The key masks shift by f % 50 px,
        // so consecutive masks differ.
        Setup s(kFrames);
        Project project(prompter, kFrames, kWidth, kHeight, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{},
                        ProjectPath(dir, "dilate.oms"), "/media/clip.mp4", "clip.mp4");
        s.model->SetJournal(&project);
        for (int f = 0; f < kFrames; ++f)
            s.model->AddKeyMask(1, f, Blob(s.buffers.Find(1), 1, static_cast<float>(f % 50)), false);
        state.ResumeTiming();
        // Only the dilation of the selection is timed, including the journal writes into the
        // project file.
        s.canvas.DilateSelection();
        state.PauseTiming();
        // The journal is detached untimed.
        s.model->SetJournal(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_RawDilateAndInsert(benchmark::State& state)
{
    test::TempDir dir("ombrelix-bench-tools");
    SilentPrompter prompter;
    LayerBufferSet buffers(kWidth, kHeight);
    VertexList::frameWidth = kWidth;
    VertexList::frameHeight = kHeight;
    std::unique_ptr<VertexList> blob(Blob(buffers.Add(1), 1, 0));
    const std::string text = VertexText(*blob);
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3));
    // One reused bitmap. The peer dilates the same polygon for every frame.
    cv::Mat bitmap = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
    std::vector<cv::Point> pts;
    for (const Vertex& v : *blob)
        pts.emplace_back(static_cast<int>(v.x), static_cast<int>(v.y));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = ProjectPath(dir, "raw.oms");
        {
            Project created(prompter, kFrames, kWidth, kHeight, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{}, path,
                            "/media/clip.mp4", "clip.mp4");
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // Synchronous writes are turned off for the raw connection.
        sqlite3_exec(db, "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO HISTORY (id, type, vo, frame, textField, integerField, integerField2, "
                           "blobField, charField, linkedRecord) VALUES (?1, 5, 1, ?2, '', ?3, 0, ?4, ' ', 0);",
                           -1, &ins, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        int id = 0;
        for (int f = 0; f < kFrames; ++f) {
            bitmap.setTo(0);
            // Filled from scratch each frame, then dilated twice with a 3 × 3 ellipse.
            cv::fillPoly(bitmap, std::vector<std::vector<cv::Point>>{pts}, cv::Scalar(255));
            cv::dilate(bitmap, bitmap, element, cv::Point(-1, -1), 2);
            // Two rows per frame, 2,000 in all, inside the single BEGIN/COMMIT.
            for (int side = 0; side < 2; ++side) {
                sqlite3_bind_int(ins, 1, ++id);
                sqlite3_bind_int(ins, 2, f);
                sqlite3_bind_int(ins, 3, blob->GetCount());
                // text stays unchanged for the whole run, so SQLite can read it in place without
                // copying.
                sqlite3_bind_text(ins, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
                sqlite3_step(ins);
                sqlite3_reset(ins);
            }
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        // Finalising and closing are left out of the timing.
        state.PauseTiming();
        sqlite3_finalize(ins);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}


}

BENCHMARK(BM_WandDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFloodFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushRelease)->Unit(benchmark::kMillisecond);
// Iterations(2) appends "/iterations:2" to the names, which is how main refers to these runs.
BENCHMARK(BM_DilateSelection)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RawDilateAndInsert)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    return bench::RunAndReport(argc, argv,
                               {{"magic wand drag step 1080p vs bare flood fill", "BM_WandDragStep", "BM_BareFloodFill",
                                 "<=", 1.5},
                                {"dilate 1000-frame selection vs raw inserts and dilations", "BM_DilateSelection/iterations:2",
                                 "BM_RawDilateAndInsert/iterations:2", "<=", 2.0}});
}
