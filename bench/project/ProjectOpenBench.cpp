// Opening a long tracked project: ten minutes of 1080p at 25 frames a second with 20
// tracked layers (300,000 key masks of 40 to 300 vertices), written through the file's
// schema, opened and loaded into the layer model the way the main window does it,
// against a bare SELECT of the same mask rows on the same file in the same run. Also the
// memory the opening takes at its peak, against the size of the vertex text it reads.

#include "bench/BenchReport.h"
#include "bench/SilentPrompter.h"
#include "bench/project/LongProject.h"
#include "model/VOManager.h"
#include "project/Project.h"
#include "tests/fixtures/TempDir.h"
#include "geometry/LayerBuffer.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ombrelix;

namespace {

bench::LongProjectShape gShape;
bench::LongProjectTotals gTotals;
std::string gPath;

// One opened project, as the main window holds it.
struct OpenedProject {
    bench::SilentPrompter prompter;
    std::unique_ptr<Project> project;
    std::unique_ptr<LayerBufferSet> buffers;
    std::unique_ptr<VOManager> model;
    int layers = -1;
};

std::unique_ptr<OpenedProject> Open()
{
    auto o = std::make_unique<OpenedProject>();
    ProjectSettings settings;
    o->project = std::make_unique<Project>(o->prompter, settings, gPath);
    o->project->SetMediaGeometry(gShape.frames, gShape.width, gShape.height);
    o->buffers = std::make_unique<LayerBufferSet>(gShape.width, gShape.height);
    o->model = std::make_unique<VOManager>(gShape.frameRate, gShape.frames, gShape.width, gShape.height,
                                           o->buffers.get());
    o->model->SetJournal(o->project.get());
    o->layers = o->project->Load(o->model.get(), o->buffers.get());
    return o;
}

// CPU time of the whole process (every thread) so far, in seconds: beside the wall time,
// what an opening costs on a machine busy with other work.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Empty when the model holds every mask written, with its vertices; else what is wrong.
std::string CheckLoaded(const OpenedProject& o)
{
    if (o.layers != gShape.layers)
        return "layers loaded: " + std::to_string(o.layers);
    std::int64_t masks = 0, vertices = 0;
    for (const auto& layer : o.model->layers) {
        layer->masks.ForEach(0, gShape.frames - 1, [&](int, const VOP* mask) {
            ++masks;
            vertices += mask->polygon ? mask->polygon->GetCount() : 0;
        });
    }
    if (masks != gTotals.masks || vertices != gTotals.vertices)
        return "masks " + std::to_string(masks) + ", vertices " + std::to_string(vertices);
    // A few polygons, point by point.
    for (const int frame : {0, gShape.frames / 2, gShape.frames - 1}) {
        for (const int layer : {0, gShape.layers - 1}) {
            const VertexList* polygon = o.model->GetMaskPolygon(layer + 1, frame);
            if (!polygon || VertexText(*polygon) != bench::TrackedOutlineText(gShape, layer, frame))
                return "polygon of layer " + std::to_string(layer + 1) + " on frame " + std::to_string(frame);
        }
    }
    return std::string();
}

void BM_OpenLongProject(benchmark::State& state)
{
    bool checked = false;
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        auto opened = Open();
        const auto t1 = std::chrono::steady_clock::now();
        cpu += ProcessCpuSeconds() - c0;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (!checked) {
            const std::string wrong = CheckLoaded(*opened);
            if (!wrong.empty()) {
                state.SkipWithError(wrong.c_str());
                break;
            }
            checked = true;
        }
    }
    state.SetItemsProcessed(state.iterations() * gTotals.masks);
    bench::AddFigure("long_project_open_cpu_all_threads", 1e3 * cpu / state.iterations(), "ms");
}

// The peer: every mask row with its vertex text, stepped through by a plain query.
void BM_BareSelectOfMasks(benchmark::State& state)
{
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3* db = nullptr;
        sqlite3_open_v2(gPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT timeCode, id_VO, vertexCount, vertices, leftKeyFrame, rightKeyFrame FROM VOP;",
                           -1, &st, nullptr);
        std::int64_t rows = 0, bytes = 0, vertices = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            benchmark::DoNotOptimize(sqlite3_column_int(st, 0) + sqlite3_column_int(st, 1));
            vertices += sqlite3_column_int(st, 2);
            benchmark::DoNotOptimize(sqlite3_column_text(st, 3));
            bytes += sqlite3_column_bytes(st, 3);
            benchmark::DoNotOptimize(sqlite3_column_text(st, 4));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 5));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        const auto t1 = std::chrono::steady_clock::now();
        cpu += ProcessCpuSeconds() - c0;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (rows != gTotals.masks || bytes != gTotals.textBytes || vertices != gTotals.vertices) {
            state.SkipWithError("the query did not give every mask row");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * gTotals.masks);
    bench::AddFigure("long_project_bare_select_cpu", 1e3 * cpu / state.iterations(), "ms");
}

BENCHMARK(BM_OpenLongProject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSelectOfMasks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A line of /proc/self/status in kB.
long StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string want = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, want.size(), want) == 0)
            return std::strtol(line.c_str() + want.size(), nullptr, 10);
    return -1;
}

// The growth of the resident memory's peak over one opening, in a fresh child process
// so that nothing earlier in this process (or freed memory kept by the allocator) hides
// or inflates it. Negative when it cannot be measured.
double OpeningPeakGrowthBytes()
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        long growth = -1;
        // Writing 5 resets the peak to the current size.
        if (std::ofstream("/proc/self/clear_refs") << "5") {
            const long before = StatusKilobytes("VmRSS");
            auto opened = Open();
            const long peak = StatusKilobytes("VmHWM");
            if (CheckLoaded(*opened).empty() && before >= 0 && peak >= 0)
                growth = peak - before;
        }
        const ssize_t written = write(fds[1], &growth, sizeof growth);
        _exit(written == sizeof growth ? 0 : 1);
    }
    close(fds[1]);
    long growth = -1;
    const bool got = child > 0 && read(fds[0], &growth, sizeof growth) == sizeof growth;
    close(fds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return got && growth >= 0 ? growth * 1024.0 : -1;
}

}

int main(int argc, char** argv)
{
    test::TempDir dir("ombrelix-bench-open");
    gPath = dir.file("ten-minutes.oms");
    const auto t0 = std::chrono::steady_clock::now();
    if (!bench::WriteLongProject(gPath, "/media/ten-minutes.mp4", gShape, gTotals)) {
        std::fprintf(stderr, "cannot write the benchmark project\n");
        return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("project: %lld masks, %lld vertices, %.1f MB of vertex text, written in %.1f s\n",
                static_cast<long long>(gTotals.masks), static_cast<long long>(gTotals.vertices),
                gTotals.textBytes / 1e6, std::chrono::duration<double>(t1 - t0).count());
    // Before any benchmark runs: the process has no other thread to fork away from.
    const double growth = OpeningPeakGrowthBytes();
    bench::AddFigure("long_project_vertex_text", gTotals.textBytes / 1e6, "MB");
    if (growth >= 0)
        bench::AddFigure("long_project_open_peak_memory_growth", growth / 1e6, "MB");
    bench::AddRatio("long_project_open_peak_memory_vs_vertex_text", growth >= 0 ? growth / gTotals.textBytes : -1,
                    "<=", 1.5);
    return bench::RunAndReport(argc, argv,
                               {{"long_project_open_vs_bare_select", "BM_OpenLongProject/iterations:3/manual_time",
                                 "BM_BareSelectOfMasks/iterations:3/manual_time", "<=", 2.0}});
}
