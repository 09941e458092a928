// The project file's costs: journaling one tracked frame (in the write-ahead log, and in
// the rollback journal where the log is refused) against raw prepared inserts of the
// same rows with the same settings, saving a long track's journal, and loading a layer
// with many key masks (which must grow linearly with their number).

#include "bench/BenchReport.h"
#include "project/Project.h"
#include "bench/SilentPrompter.h"
#include "project/Prompter.h"
#include "tests/fixtures/TempDir.h"

#ifdef OMBRELIX_BENCH_LOAD
#include "model/VOManager.h"
#include "project/ModelReplay.h"
#include "geometry/LayerBuffer.h"
#endif

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

using namespace ombrelix;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using ombrelix::bench::SilentPrompter;

// A closed polygon of n vertices on a 1080p frame, as a vertex text.
std::string PolygonText(int n, int shift)
{
    std::vector<cv::Point2f> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        pts.emplace_back(static_cast<float>(960 + shift + 400 * std::cos(a)), static_cast<float>(540 + 300 * std::sin(a)));
    }
    return BuildVertexText(pts);
}

std::unique_ptr<Project> NewProject(SilentPrompter& p, const std::string& path, int frames)
{
    fs::remove(path);
    return std::make_unique<Project>(p, frames, kWidth, kHeight, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{}, path,
                                     "/media/clip.mp4", "clip.mp4");
}

// One tracked frame as the canvas stores it: a new undo step whose records (the new-mask
// pair and the mask-changed pair) are written as one batch.
void JournalTrackedFrame(Project& project, int frame, const std::string& text)
{
    project.NewUndoStep();
    project.BeginBatch();
    project.RecordMaskCreated(1, frame);
    project.RecordMaskChanged(1, frame, 1, "0,0", 1000, text, false, false);
    project.EndBatch();
}

// True when the connection writes through the write-ahead log.
bool WalMode(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode;", -1, &st, nullptr);
    const bool wal = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) &&
                     std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "wal";
    sqlite3_finalize(st);
    return wal;
}

// Rows of the journal table.
long long HistoryRows(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM HISTORY;", -1, &st, nullptr);
    const long long rows = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return rows;
}

// Journals tracked frames into a new project for as long as the state runs; returns the
// journal mode the project ended in.
BDD_Connexion::JournalMode JournalFrames(benchmark::State& state)
{
    test::TempDir dir("ombrelix-bench");
    SilentPrompter p;
    auto project = NewProject(p, dir.file("journal.oms"), 1000000);
    const std::string text = PolygonText(1000, 0);
    int frame = 0;
    for (auto _ : state)
        JournalTrackedFrame(*project, frame++, text);
    state.SetItemsProcessed(state.iterations());
    // Six rows a frame: a separator pair, the new-mask pair and the mask-changed pair.
    if (project->historyTop() != 6 * frame || HistoryRows(project->Connection()->handle()) != 6LL * frame)
        state.SkipWithError("the journal does not hold every tracked frame");
    return project->Connection()->journalMode();
}

void BM_JournalTrackedFrame(benchmark::State& state)
{
    if (JournalFrames(state) != BDD_Connexion::JournalMode::WriteAheadLog)
        state.SkipWithError("the write-ahead log was refused");
}

// The same where the file system gives no shared memory: SQLite refuses the write-ahead
// log and the journal stays on the rollback journal with synchronous writes.
void BM_JournalTrackedFrameFallback(benchmark::State& state)
{
    sqlite3_vfs* standard = sqlite3_vfs_find(nullptr);
    sqlite3_vfs_register(sqlite3_vfs_find("unix-none"), 1);
    const BDD_Connexion::JournalMode mode = JournalFrames(state);
    sqlite3_vfs_register(standard, 1);
    if (mode != BDD_Connexion::JournalMode::Rollback)
        state.SkipWithError("the write-ahead log was not refused");
}

// The same six rows through raw prepared INSERTs, one transaction per frame (a tracked
// frame is safe once it is stored), with the program's own settings: the write-ahead log
// with synchronous writes "normal".
void BM_RawInsertTrackedFrame(benchmark::State& state)
{
    test::TempDir dir("ombrelix-bench");
    SilentPrompter p;
    const std::string path = dir.file("raw.oms");
    NewProject(p, path, 1000000).reset();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO HISTORY (id, type, vo, frame, textField, integerField, integerField2, blobField, "
                       "charField, linkedRecord) VALUES (?1, ?2, ?3, ?4, '', ?5, 0, ?6, ' ', 0);",
                       -1, &ins, nullptr);
    const std::string text = PolygonText(1000, 0);
    int id = 0;
    int frame = 0;
    bool ok = true;
    auto row = [&](int type, int f, int count, const std::string& blob) {
        sqlite3_bind_int(ins, 1, ++id);
        sqlite3_bind_int(ins, 2, type);
        sqlite3_bind_int(ins, 3, 1);
        sqlite3_bind_int(ins, 4, f);
        sqlite3_bind_int(ins, 5, count);
        sqlite3_bind_text(ins, 6, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        ok = ok && sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
    };
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        row(0, 0, 0, "");
        row(0, 0, 0, "");
        row(3, frame, 0, "");
        row(3, frame, 0, "");
        row(5, frame, 1, "0,0");
        row(5, frame, 1000, text);
        ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        ++frame;
    }
    sqlite3_finalize(ins);
    const bool inLog = WalMode(db);
    if (!ok || !inLog || HistoryRows(db) != 6LL * frame)
        state.SkipWithError("the inserts did not all reach the log");
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

// Saving the journal of a 3,000-frame track: 9,000 records (a step, a new mask and a
// mask change per frame), applied to the tables in one transaction.
void BM_SaveTrackJournal(benchmark::State& state)
{
    test::TempDir dir("ombrelix-bench");
    SilentPrompter p;
    const std::string text = PolygonText(1000, 0);
    for (auto _ : state) {
        auto project = NewProject(p, dir.file("save.oms"), 3000);
        project->NewUndoStep();
        project->RecordLayerCreated(1, "Layer 1", 0xFF0000, 0);
        for (int f = 0; f < 3000; ++f)
            JournalTrackedFrame(*project, f, text);
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = project->Commit(ProjectSettings{});
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok)
            state.SkipWithError("save failed");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}

#ifdef OMBRELIX_BENCH_LOAD
// A saved project holding one layer with `masks` key masks of 100 vertices.
std::string MakeLoadFixture(const test::TempDir& dir, int masks)
{
    SilentPrompter p;
    const std::string path = dir.file("load" + std::to_string(masks) + ".oms");
    {
        auto project = NewProject(p, path, masks);
        project->NewUndoStep();
        project->RecordLayerCreated(1, "Layer 1", 0xFF0000, 0);
        project->Commit(ProjectSettings{});
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices, leftKeyFrame, rightKeyFrame) "
                       "VALUES (?1, 1, 100, ?2, '0', '0');",
                       -1, &ins, nullptr);
    for (int f = 0; f < masks; ++f) {
        const std::string text = PolygonText(100, f % 50);
        sqlite3_bind_int(ins, 1, f);
        sqlite3_bind_text(ins, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

void BM_LoadLayerMasks(benchmark::State& state)
{
    const int masks = static_cast<int>(state.range(0));
    test::TempDir dir("ombrelix-bench");
    const std::string path = MakeLoadFixture(dir, masks);
    SilentPrompter p;
    for (auto _ : state) {
        ProjectSettings s;
        Project project(p, s, path);
        LayerBufferSet buffers(project.width, project.height);
        VOManager model(project.frameRate, project.nbFrames, project.width, project.height, &buffers);
        model.SetJournal(&project);
        if (project.Load(&model, &buffers) != 1)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(model.GetLayerCount());
    }
    state.SetItemsProcessed(state.iterations() * masks);
}
BENCHMARK(BM_LoadLayerMasks)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}

BENCHMARK(BM_JournalTrackedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JournalTrackedFrameFallback)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawInsertTrackedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveTrackJournal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    return ombrelix::bench::RunAndReport(
        argc, argv,
        {{"journal_per_tracked_frame_vs_raw_inserts_wal_normal", "BM_JournalTrackedFrame", "BM_RawInsertTrackedFrame", "<=", 1.0},
         {"load_20000_vs_2000_masks", "BM_LoadLayerMasks/20000/iterations:3", "BM_LoadLayerMasks/2000/iterations:3",
          "<=", 12.0}});
}
