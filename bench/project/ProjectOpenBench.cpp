// Opening a long tracked project: an hour of 1080p at 25 frames a second with 20 tracked
// layers (1.8 million key masks of 40 to 300 vertices, some 3.8 GB of file), written
// through the file's schema, opened and loaded into the layer model the way the main
// window does it, against a bare SELECT of the same mask rows on the same file in the
// same run. Both are timed with the file's pages in the page cache (warm) and with them
// dropped from it before each run (cold, posix_fadvise DONTNEED on the file and its log).
// Also: how soon the load first lets the window answer (its busy notice is drawn then),
// the longest time the window waits between two answers, and the memory the opening
// takes at its peak, against the size of the vertex text it reads.
//
// OMBRELIX_OPEN_BENCH_FRAMES=<n> makes a project of n frames instead of the hour's
// 90,000 (a stated fraction, for a machine that cannot hold the hour).

#include "bench/BenchReport.h"
#include "bench/SilentPrompter.h"
#include "bench/project/LongProject.h"
#include "model/VOManager.h"
#include "project/Project.h"
#include "tests/fixtures/TempDir.h"
#include "geometry/LayerBuffer.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ombrelix;

namespace {

using Clock = std::chrono::steady_clock;

bench::LongProjectShape gShape;
bench::LongProjectTotals gTotals;
std::string gPath;

// When the load first called back, and the longest wait between two calls (from the
// start of the opening), in seconds: the window answers the desktop at each call.
struct Answers {
    double first = -1;
    double longestWait = 0;
};

// One opened project, as the main window holds it.
struct OpenedProject {
    bench::SilentPrompter prompter;
    std::unique_ptr<Project> project;
    std::unique_ptr<LayerBufferSet> buffers;
    std::unique_ptr<VOManager> model;
    int layers = -1;
    Answers answers;
};

std::unique_ptr<OpenedProject> Open()
{
    auto o = std::make_unique<OpenedProject>();
    const auto start = Clock::now();
    auto last = start;
    ProjectSettings settings;
    o->project = std::make_unique<Project>(o->prompter, settings, gPath);
    o->project->SetMediaGeometry(gShape.frames, gShape.width, gShape.height);
    o->buffers = std::make_unique<LayerBufferSet>(gShape.width, gShape.height);
    o->model = std::make_unique<VOManager>(gShape.frameRate, gShape.frames, gShape.width, gShape.height,
                                           o->buffers.get());
    o->model->SetJournal(o->project.get());
    Answers& answers = o->answers;
    o->layers = o->project->Load(o->model.get(), o->buffers.get(), {}, [&](int) {
        const auto now = Clock::now();
        if (answers.first < 0)
            answers.first = std::chrono::duration<double>(now - start).count();
        answers.longestWait = std::max(answers.longestWait, std::chrono::duration<double>(now - last).count());
        last = now;
        return true;
    });
    return o;
}

// Drops the file's pages (and its log's) from the page cache; returns the share of the
// file's pages still cached afterwards (0 to 1), or -1 when it cannot tell.
double DropFromCache()
{
    for (const std::string& name : {gPath, gPath + "-wal"}) {
        const int fd = ::open(name.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);  // dirty pages would stay
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    const int fd = ::open(gPath.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return -1;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t pages = (static_cast<std::size_t>(st.st_size) + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    double share = -1;
    if (::mincore(map, static_cast<std::size_t>(st.st_size), resident.data()) == 0)
        share = static_cast<double>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) {
                    return r & 1;
                })) / pages;
    ::munmap(map, static_cast<std::size_t>(st.st_size));
    return share;
}

// Reads the whole file once, so that its pages are in the page cache.
void Warm()
{
    std::ifstream in(gPath, std::ios::binary);
    std::vector<char> buffer(std::size_t{1} << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
}

// Before each timed run: cold drops the file from the cache, warm reads it in.
void Prepare(bool cold)
{
    if (!cold) {
        Warm();
        return;
    }
    const double left = DropFromCache();
    if (left > 0.05)
        std::fprintf(stderr, "%.0f%% of the file stayed in the page cache after it was dropped\n", 100 * left);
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

void BM_OpenLongProject(benchmark::State& state, bool cold)
{
    const char* when = cold ? "cold" : "warm";
    bool checked = false;
    double cpu = 0;
    Answers worst;
    for (auto _ : state) {
        Prepare(cold);
        const double c0 = ProcessCpuSeconds();
        const auto t0 = Clock::now();
        auto opened = Open();
        const auto t1 = Clock::now();
        cpu += ProcessCpuSeconds() - c0;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        worst.first = std::max(worst.first, opened->answers.first);
        worst.longestWait = std::max(worst.longestWait, opened->answers.longestWait);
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
    bench::AddFigure(std::string("long_project_open_cpu_all_threads_") + when, 1e3 * cpu / state.iterations(), "ms");
    // The window answers the desktop at each call of the load: its notice is drawn at the
    // first, and a wait of seconds would have the desktop call it not responding.
    bench::AddFigure(std::string("long_project_open_first_answer_") + when, 1e3 * worst.first, "ms");
    bench::AddFigure(std::string("long_project_open_longest_wait_between_answers_") + when, 1e3 * worst.longestWait,
                     "ms");
    bench::AddRatio(std::string("long_project_open_first_answer_vs_one_second_") + when, worst.first, "<=", 1.0);
    bench::AddRatio(std::string("long_project_open_longest_wait_vs_one_second_") + when, worst.longestWait, "<=", 1.0);
}

// The peer: every mask row with its vertex text, stepped through by a plain query.
void BM_BareSelectOfMasks(benchmark::State& state, bool cold)
{
    double cpu = 0;
    for (auto _ : state) {
        Prepare(cold);
        const double c0 = ProcessCpuSeconds();
        const auto t0 = Clock::now();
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
        const auto t1 = Clock::now();
        cpu += ProcessCpuSeconds() - c0;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (rows != gTotals.masks || bytes != gTotals.textBytes || vertices != gTotals.vertices) {
            state.SkipWithError("the query did not give every mask row");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * gTotals.masks);
    bench::AddFigure(std::string("long_project_bare_select_cpu_") + (cold ? "cold" : "warm"),
                     1e3 * cpu / state.iterations(), "ms");
}

BENCHMARK_CAPTURE(BM_OpenLongProject, warm, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BareSelectOfMasks, warm, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenLongProject, cold, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_BareSelectOfMasks, cold, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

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
    gShape.frames = 90000;  // an hour at 25 frames a second
    if (const char* frames = std::getenv("OMBRELIX_OPEN_BENCH_FRAMES"); frames && std::atoi(frames) > 0)
        gShape.frames = std::atoi(frames);
    test::TempDir dir("ombrelix-bench-open");
    gPath = dir.file("long.oms");
    const auto t0 = Clock::now();
    if (!bench::WriteLongProject(gPath, "/media/long.mp4", gShape, gTotals)) {
        std::fprintf(stderr, "cannot write the benchmark project\n");
        return 1;
    }
    const auto t1 = Clock::now();
    struct stat st {};
    ::stat(gPath.c_str(), &st);
    std::printf("project: %d frames, %d layers, %lld masks, %lld vertices, %.1f MB of vertex text, %.1f MB of file, "
                "written in %.1f s\n",
                gShape.frames, gShape.layers, static_cast<long long>(gTotals.masks),
                static_cast<long long>(gTotals.vertices), gTotals.textBytes / 1e6, st.st_size / 1e6,
                std::chrono::duration<double>(t1 - t0).count());
    // Before any benchmark runs: the process has no other thread to fork away from.
    const double growth = OpeningPeakGrowthBytes();
    bench::AddFigure("long_project_frames", gShape.frames, "frames");
    bench::AddFigure("long_project_file", st.st_size / 1e6, "MB");
    bench::AddFigure("long_project_vertex_text", gTotals.textBytes / 1e6, "MB");
    if (growth >= 0)
        bench::AddFigure("long_project_open_peak_memory_growth", growth / 1e6, "MB");
    bench::AddRatio("long_project_open_peak_memory_vs_vertex_text", growth >= 0 ? growth / gTotals.textBytes : -1,
                    "<=", 1.5);
    return bench::RunAndReport(
        argc, argv,
        {{"long_project_open_vs_bare_select_warm", "BM_OpenLongProject/warm/iterations:3/manual_time",
          "BM_BareSelectOfMasks/warm/iterations:3/manual_time", "<=", 2.0},
         {"long_project_open_vs_bare_select_cold", "BM_OpenLongProject/cold/iterations:2/manual_time",
          "BM_BareSelectOfMasks/cold/iterations:2/manual_time", "<=", 2.0}});
}
