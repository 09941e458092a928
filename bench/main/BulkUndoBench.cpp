// Undo and redo of a bulk change in the main window: a layer holding a key mask on each
// of 1,000 frames of a 1080p H.264 video is removed through the layer panel, and the
// removal is undone and redone from the Edit menu. Each is timed until the window has
// drawn what it leads to; the removal itself is the peer of its undo and of its redo.
// The model is checked after each: the layer gone, or back with every mask as drawn.
// Needs an X display: without one the program starts itself again under xvfb-run.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include "bench/BenchReport.h"
#include "bench/OwnDisplay.h"
#include "bench/SilentPrompter.h"
#include "geometry/LayerBuffer.h"
#include "geometry/VertexList.h"
#include "layers/LayerManager.h"
#include "layers/VopDisplay.h"
#include "main/MyApp.h"
#include "main/MyFrame.h"
#include "model/VOManager.h"
#include "player/Player.h"
#include "project/Project.h"
#include "resources/MenuIds.h"
#include "resources/Resources.h"
#include "tests/fixtures/MediaFixtures.h"
#include "tests/fixtures/TempDir.h"
#include "videoio/Decode.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

constexpr int kFrames = 1000;
constexpr int kBulkLayer = 1;  // the layer the project starts with: one mask per frame

// The model as text: every layer with its depth and each mask with its vertices.
std::string Snapshot(const VOManager* model)
{
    std::ostringstream out;
    for (int depth = 0; depth < model->GetLayerCount(); ++depth) {
        const int id = model->GetLayerAtDepth(depth);
        out << "layer " << id << " at " << depth << " " << model->GetLayerName(id) << "\n";
        for (int f = model->NextMaskFrame(id, -1); f >= 0; f = model->NextMaskFrame(id, f)) {
            out << f << ":";
            if (const VertexList* p = model->GetMaskPolygon(id, f))
                for (const Vertex& v : p->Vertices())
                    out << " " << v.x << "," << v.y;
            out << "\n";
        }
    }
    return out.str();
}

struct Scene {
    bench::SilentPrompter prompter;
    MyFrame* frame = nullptr;
    std::string whole;     // the model with the bulk layer
    std::string without;   // the model once it is removed
    long paints = 0;       // paints of the canvas and the mask rows

    bool Build(const std::string& video)
    {
        frame = new MyFrame("Ombrelix", wxSize(1600, 1000), nullptr, &prompter);
        frame->StartUp(wxString());
        if (!frame->CreateProjectFromMedia(2, video) || !frame->layerModel || !frame->project)
            return false;
        LayerManager* layers = frame->GetLayerManager();
        LayerBuffer* buffer = frame->layerBuffers->Find(kBulkLayer);
        if (!buffer)
            return false;
        // A mask on every frame, drawn as the canvas sends a new mask, moving along.
        for (int f = 0; f < kFrames; ++f) {
            const float x = 200.0f + f % 500, y = 150.0f + (f * 7) % 300;
            const float xy[] = {x, y, x + 160, y + 10, x + 190, y + 90, x + 150, y + 200, x + 40, y + 220, x - 20, y + 120};
            frame->project->NewUndoStep();
            frame->player->SendNewMask(kBulkLayer, f, new VertexList(buffer, xy, 6), false, false);
            frame->player->SendMaskChanged(kBulkLayer, f, false, false);
        }
        // A second layer below it, so the removal moves depths too.
        layers->SendAddLayer();
        layers->SelectLayer(kBulkLayer);
        FrameCommandData select;
        select.layerId = kBulkLayer;
        frame->DispatchCommand(FRAMECMD_SELECT_LAYER, select, CommandSender::LayerPanel);
        FrameCommandData go;
        go.frame = kFrames / 2;
        frame->DispatchCommand(FRAMECMD_GOTO_FRAME, go, CommandSender::Strip);
        for (wxWindow* w : {static_cast<wxWindow*>(frame->player), static_cast<wxWindow*>(layers->vopDisplay)})
            w->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
                ++paints;
                e.Skip();
            });
        Drawn();
        whole = Snapshot(frame->layerModel);
        return frame->layerModel->GetLayerCount() == 2 &&
               frame->layerModel->NextMaskFrame(kBulkLayer, kFrames - 2) == kFrames - 1;
    }

    // Until the window has handled what waits and drawn everything invalidated.
    void Drawn()
    {
        for (int i = 0; i < 3; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            frame->Update();
        }
    }

    void Remove()
    {
        frame->GetLayerManager()->SelectLayer(kBulkLayer);
        frame->GetLayerManager()->SendDeleteLayer();
        Drawn();
    }
    void Menu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
        Drawn();
    }
    bool Whole() const { return Snapshot(frame->layerModel) == whole; }
    bool Removed() const
    {
        return !frame->layerModel->FindLayer(kBulkLayer) && frame->layerModel->GetLayerCount() == 1 &&
               frame->GetLayerManager()->GetRowCount() == 1;
    }
};

Scene* scene = nullptr;

void BM_RemoveLayer(benchmark::State& state)
{
    for (auto _ : state) {
        scene->Remove();
        state.PauseTiming();
        if (!scene->Removed()) {
            state.SkipWithError("the layer was not removed");
            break;
        }
        scene->Menu(menu::Undo);
        state.ResumeTiming();
    }
}

void BM_UndoRemoval(benchmark::State& state)
{
    scene->Remove();
    long paints = 0;
    for (auto _ : state) {
        const long before = scene->paints;
        scene->Menu(menu::Undo);
        paints += scene->paints - before;
        state.PauseTiming();
        if (!scene->Whole()) {
            state.SkipWithError("undo did not bring the layer back as it was");
            break;
        }
        scene->Menu(menu::Redo);
        state.ResumeTiming();
    }
    scene->Menu(menu::Undo);
    state.counters["paints"] = benchmark::Counter(static_cast<double>(paints) / state.iterations());
}

void BM_RedoRemoval(benchmark::State& state)
{
    scene->Remove();
    scene->Menu(menu::Undo);
    long paints = 0;
    for (auto _ : state) {
        const long before = scene->paints;
        scene->Menu(menu::Redo);
        paints += scene->paints - before;
        state.PauseTiming();
        if (!scene->Removed()) {
            state.SkipWithError("redo did not remove the layer again");
            break;
        }
        scene->Menu(menu::Undo);
        state.ResumeTiming();
    }
    state.counters["paints"] = benchmark::Counter(static_cast<double>(paints) / state.iterations());
}

}  // namespace

BENCHMARK(BM_RemoveLayer)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_UndoRemoval)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_RedoRemoval)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

int main(int argc, char** argv)
{
    bench::RunOnADisplay(argc, argv);
    registerCodecs();
    TempDir dir("ombrelix-bench-bulk-undo");
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const std::string video = dir.file("bench_1080p.mp4");
    const std::string cmd = "ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " +
                            std::to_string(kFrames) +
                            " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -keyint_min 50 -sc_threshold 0 " +
                            ShellQuote(video) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the benchmark video\n");
        return 1;
    }
    wxApp::SetInstance(new MyApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv))
        return 1;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    wxXmlResource::Get()->InitAllHandlers();
    InitXmlResource();
    int rc = 1;
    {
        Scene s;
        if (!s.Build(video)) {
            std::fprintf(stderr, "cannot make the benchmark project\n");
        } else {
            scene = &s;
            using bench::RatioSpec;
            const std::string tail = "/iterations:8/real_time";
            rc = bench::RunAndReport(
                argc, argv,
                {RatioSpec{"undo of a 1000-mask layer removal vs the removal", "BM_UndoRemoval" + tail,
                           "BM_RemoveLayer" + tail, "<=", 1.5, false},
                 RatioSpec{"redo of a 1000-mask layer removal vs the removal", "BM_RedoRemoval" + tail,
                           "BM_RemoveLayer" + tail, "<=", 1.5, false}});
            scene = nullptr;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("figure: bulk_undo_peak_memory = %.1f MB\n", usage.ru_maxrss / 1024.0);
        if (s.frame)
            s.frame->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
