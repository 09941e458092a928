// The time line while playing: one cursor step of the layer panel (the two cursor columns
// of the mask rows and of the ruler repainted at once, the view paged when the cursor
// reaches its edge, the time fields written) with 20 layers over 90,000 frames, at zoom
// 10 and fitted to the width; against a plain full repaint of the same windows for each
// frame. Also the full repaint of the rows in fit mode. Needs an X display: without one
// the program starts itself again under xvfb-run.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "bench/BenchReport.h"
#include "bench/OwnDisplay.h"
#include "layers/LayerManager.h"
#include "layers/TimeLine.h"
#include "layers/VopDisplay.h"
#include "resources/Resources.h"
#include "model/VOManager.h"
#include "geometry/VertexList.h"

using namespace ombrelix;

namespace {

constexpr int kLayers = 20;
constexpr int kFrames = 90000;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// The panel in a window with 20 layers: on each, every 500 frames a span of 200 frames
// between two key masks, and a lone key mask in between.
struct Scene {
    Scene()
    {
        VertexList::frameWidth = 64;
        VertexList::frameHeight = 48;
        frame = new wxFrame(nullptr, wxID_ANY, "time line", wxDefaultPosition, wxSize(1600, 700));
        panel = new LayerManager(frame, wxSize(1600, 700));
        frame->Show();
        model = std::make_unique<VOManager>(25.0f, kFrames, 64, 48, nullptr);
        panel->layerModel = model.get();
        panel->frameCount = kFrames;
        for (int id = 1; id <= kLayers; ++id) {
            panel->InsertLayer(model->AddLayer(id, id - 1, false), id);
            panel->SelectLayer(id);
            for (int f = (id * 37) % 500; f + 300 < kFrames; f += 500) {
                Key(id, f);
                Key(id, f + 200);
                model->Interpolate(id, f + 1, f, f + 200, false);
                Key(id, f + 300);
            }
        }
        panel->SetFps(25.0f);
        panel->SetFrameCount(kFrames);
        panel->SetTickSpacing(25);
        panel->EnableTools();
        panel->playing = true;
        // Count the rows' paints, and wait until the window is on the screen and painted.
        panel->vopDisplay->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
            ++paints;
            e.Skip();
        });
        for (int i = 0; i < 500 && paints == 0; ++i) {
            Pump();
            wxMilliSleep(10);
        }
    }
    ~Scene()
    {
        frame->Destroy();
        Pump();
    }
    void Key(int id, int f)
    {
        auto* polygon = new VertexList(id, nullptr);
        polygon->Append(10, 10);
        polygon->Append(30, 10);
        polygon->Append(20, 30);
        model->AddKeyMask(id, f, polygon, false);
    }
    static void Pump()
    {
        for (int i = 0; i < 3; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
        }
    }
    void Zoom(int z)
    {
        if (z == 0) {
            panel->FitToWidth();
        } else {
            panel->zoomSlider->SetValue(z);
            wxCommandEvent e(wxEVT_SLIDER, LAYER_ZOOM_SLIDER);
            panel->OnZoomSlider(e);
        }
        Pump();
    }

    wxFrame* frame = nullptr;
    LayerManager* panel = nullptr;
    std::unique_ptr<VOManager> model;
    long paints = 0;
};

Scene* scene = nullptr;

void CursorSteps(benchmark::State& state, int zoom)
{
    scene->Zoom(zoom);
    int f = 0;
    const long before = scene->paints;
    for (auto _ : state) {
        scene->panel->SetCurrentFrame(f);
        f = (f + 1) % kFrames;
    }
    state.counters["paints"] = benchmark::Counter(static_cast<double>(scene->paints - before) / state.iterations());
}

void FullRefreshSteps(benchmark::State& state, int zoom)
{
    scene->Zoom(zoom);
    LayerManager* panel = scene->panel;
    int f = 0;
    for (auto _ : state) {
        panel->currentFrame = f;
        panel->vopDisplay->Refresh(false);
        panel->timeLine->Refresh(false);
        panel->ShowFrameTime(f);
        panel->vopDisplay->Update();
        panel->timeLine->Update();
        f = (f + 1) % kFrames;
    }
}

void BM_CursorStepZoom10(benchmark::State& state)
{
    CursorSteps(state, 10);
}
void BM_FullRefreshZoom10(benchmark::State& state)
{
    FullRefreshSteps(state, 10);
}
void BM_CursorStepFit(benchmark::State& state)
{
    CursorSteps(state, 0);
}
void BM_FullRefreshFit(benchmark::State& state)
{
    FullRefreshSteps(state, 0);
}
void BM_RowsRepaintFit(benchmark::State& state)
{
    scene->Zoom(0);
    vopDisplay* rows = scene->panel->vopDisplay;
    for (auto _ : state) {
        rows->Refresh(false);
        rows->Update();
    }
}

}

BENCHMARK(BM_CursorStepZoom10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRefreshZoom10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorStepFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRefreshFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsRepaintFit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::RunOnADisplay(argc, argv);
    wxApp::SetInstance(new BenchApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
        return 1;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    wxXmlResource::Get()->InitAllHandlers();
    InitXmlResource();
    int rc;
    {
        Scene s;
        scene = &s;
        rc = bench::RunAndReport(
            argc, argv,
            {{"time line cursor step at zoom 10 vs full repaint", "BM_CursorStepZoom10", "BM_FullRefreshZoom10", "<=",
              0.2},
             {"time line cursor step fitted vs full repaint", "BM_CursorStepFit", "BM_FullRefreshFit", "<=", 0.2}});
        scene = nullptr;
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
