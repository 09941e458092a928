// A fuzz driver for the project loader and the journal replay.
//
// FuzzProjectFile takes the bytes of a project file and does what opening it in the
// program does (open, recover the journal, load into the layer model at the media's
// geometry), then puts the file's own journal rows back into a live journal and walks
// it with undo and redo, and saves. Anything that crashes, trips a sanitizer or does not
// end is a fault.
//
// Built as a plain program (the CTest), main() runs every seed file of a folder as it
// is and then a fixed number of inputs made from the seeds by a deterministic mutator:
// changes made through SQL (rows, columns, counts, coordinates, journal records) and
// changes of raw bytes. Built with -DOMBRELIX_LIBFUZZER and clang's -fsanitize=fuzzer,
// the same entry point serves libFuzzer (seeds as its corpus).
//
//   ProjectFuzz <seed folder> [mutated inputs]
//   ProjectFuzz --write-seeds <folder>        makes the seed files again

#include "model/VOManager.h"
#include "project/ModelReplay.h"
#include "project/Project.h"
#include "project/Prompter.h"
#include "geometry/LayerBuffer.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace ombrelix;
namespace fs = std::filesystem;

namespace {

// The media the project is opened with, as the session would have opened it.
constexpr int kFrames = 60;
// The mutator's number list holds 63/64/65 and 47/48/49 around these sizes, and 59/60/61 around
// kFrames.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Answers every prompt without a user, so a load never waits: messages are dropped and questions
// get Yes.
class QuietPrompter : public Prompter {
public:
    void Message(const std::string&, const std::string&) override {}
    Answer Question(const std::string&, const std::string&, bool, const std::string&, const std::string&) override
    {
        return Answer::Yes;   // resets old effects rather than aborting: more of the loader runs
    }
    // Each file choice and text entry is declined, as if cancelled.
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override { return false; }
    bool EnterText(const std::string&, const std::string&, std::string&) override { return false; }
};

// One HISTORY row with each column read as a 64-bit integer or as text, so the rows of one input
// can be written back over the live journal of the same file.
struct HistoryRowText {
    long long type, vo, frame, integerField, integerField2, linkedRecord;
    std::string textField, blobField, charField;
};

// The journal rows of a file, read with plain SQLite calls (nothing when unreadable).
std::vector<HistoryRowText> ReadJournal(const std::string& path)
{
    std::vector<HistoryRowText> rows;
    sqlite3* db = nullptr;
    // Run before the Project opens the file, so the rows are the input's own and not what recovery
    // or loading leaves; an unreadable file or table gives no rows.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT type, vo, frame, integerField, integerField2, linkedRecord, textField, "
                               "blobField, charField FROM HISTORY ORDER BY id LIMIT 64;",
                               -1, &st, nullptr) == SQLITE_OK) {
            // A NULL column reads as an empty string; taking the byte count keeps any embedded
            // zero bytes.
            auto text = [&](int c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, c)))
                         : std::string();
            };
            while (sqlite3_step(st) == SQLITE_ROW)
                rows.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2),
                                sqlite3_column_int64(st, 3), sqlite3_column_int64(st, 4), sqlite3_column_int64(st, 5),
                                text(6), text(7), text(8)});
        }
        // sqlite3_open_v2 can hand back a handle even when it fails, so close runs on both paths;
        // finalize and close both accept null.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// Rewrites journal rows 1..n of the file with the given rows.
void WriteJournal(const std::string& path, const std::vector<HistoryRowText>& rows, int n)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "UPDATE HISTORY SET type = ?2, vo = ?3, frame = ?4, integerField = ?5, "
                               "integerField2 = ?6, linkedRecord = ?7, textField = ?8, blobField = ?9, charField = ?10 "
                               "WHERE id = ?1;",
                               -1, &st, nullptr) == SQLITE_OK) {
            for (int i = 0; i < n; ++i) {
                const HistoryRowText& r = rows[static_cast<std::size_t>(i)];
                sqlite3_bind_int(st, 1, i + 1);
                sqlite3_bind_int64(st, 2, r.type);
                sqlite3_bind_int64(st, 3, r.vo);
                sqlite3_bind_int64(st, 4, r.frame);
                sqlite3_bind_int64(st, 5, r.integerField);
                sqlite3_bind_int64(st, 6, r.integerField2);
                sqlite3_bind_int64(st, 7, r.linkedRecord);
                // The blob column is bound as text, the type ReadJournal read it as; the explicit
                // size keeps embedded zero bytes.
                sqlite3_bind_text(st, 8, r.textField.data(), static_cast<int>(r.textField.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 9, r.blobField.data(), static_cast<int>(r.blobField.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 10, r.charField.data(), static_cast<int>(r.charField.size()), SQLITE_TRANSIENT);
                sqlite3_step(st);
                // Reset lets the one prepared statement run again for the next row, and every
                // parameter is bound afresh.
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

std::string ScratchFolder()
{
    static const std::string folder = [] {
        // One scratch folder per process, made on the first call; mkdtemp replaces the trailing
        // X's in t's own buffer, and a failure falls back to the current folder.
        std::string t = (fs::temp_directory_path() / "ombrelix-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(t.data());
        return std::string(made ? made : ".");
    }();
    return folder;
}

// What the inputs reached, for the summary line.
int opened = 0, loaded = 0, replayed = 0;

// Deletes the file and the side files SQLite can leave beside it, ignoring errors so missing ones
// are fine; a leftover log or journal would otherwise be recovered into the next input at the same
// path.
void RemoveFileAndLog(const std::string& path)
{
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(path + suffix, ec);
}

}  // namespace

// One input: a whole project file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every input reuses one path, cleared before and after.
    const std::string path = ScratchFolder() + "/input.qvo";
    RemoveFileAndLog(path);
    {
        // The inner scope closes the stream, so the bytes are flushed before SQLite opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<HistoryRowText> journal = ReadJournal(path);
    QuietPrompter prompter;
    {
        std::unique_ptr<Project> project;
        ProjectSettings settings;
        try {
            // A constructor that throws means the file could not be opened as a project; that ends
            // the input normally, after its file is removed.
            project = std::make_unique<Project>(prompter, settings, path);
        } catch (...) {
            RemoveFileAndLog(path);
            return 0;
        }
        ++opened;
        // Set before Load, so the load runs against the media's geometry.
        project->SetMediaGeometry(kFrames, kWidth, kHeight);
        LayerBufferSet buffers(kWidth, kHeight);
        VOManager model(25.0f, kFrames, kWidth, kHeight, &buffers);
        // Wired as in the main window: the model journals into the project, and the project
        // replays into target and sends its commands to applier.
        model.SetJournal(project.get());
        ModelReplayTarget target(model, buffers);
        ModelCommandApplier applier(model, buffers);
        project->SetReplayTarget(&target);
        project->SetCommandSink(&applier);
        // Only a positive Load result counts as loaded, and only then is the journal exercised.
        const bool load = project->Load(&model, &buffers) > 0;
        loaded += load ? 1 : 0;
        if (load && !journal.empty()) {
            // The file's own journal rows made live again: as many record pairs journaled
            // on the first layer, then rewritten with the rows, undone and redone.
            const int n = static_cast<int>(std::min<std::size_t>(journal.size(), 64)) & ~1;
            const int id = model.GetLayers().front()->id;
            for (int i = 0; i < n / 2; ++i)
                project->RecordName(id, "a", "b");
            // Only when the live journal holds exactly n records, one pair per call, are rows 1..n
            // overwritten with the input's rows, so every rewritten id exists.
            if (project->historyTop() == n) {
                WriteJournal(path, journal, n);
                replayed += n;
                // Each loop is capped at n + 1 steps, so it ends even if CanUndo or CanRedo never
                // turns false. Undoing all, redoing all, then undoing three leaves the cursor
                // inside the journal before the commit.
                for (int i = 0; i <= n && project->CanUndo(); ++i)
                    project->Undo();
                for (int i = 0; i <= n && project->CanRedo(); ++i)
                    project->Redo();
                for (int i = 0; i < 3 && project->CanUndo(); ++i)
                    project->Undo();
            }
            // Saves with the input's rows in place, so the save path runs on whatever state the
            // replay left.
            project->Commit(settings);
        }
        // The project was declared first in this block and is destroyed last, after target,
        // applier, model and buffers, so it is unhooked from them before they go.
        project->SetCommandSink(nullptr);
        project->SetReplayTarget(nullptr);
        model.SetJournal(nullptr);
    }
    RemoveFileAndLog(path);
    return 0;
}

#ifndef OMBRELIX_LIBFUZZER

namespace {

// The whole file as bytes; a file that cannot be opened gives none.
std::vector<std::uint8_t> ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Numbers at and around the limits the loader and the replay check.
const long long kInteresting[] = {0,  1,   -1,   2,    3,     59,     60,     61,       63,      64,       65,
                                  47, 48,  49,   9998, 9999,  10000,  32000,  65535,    65536,   65537,    100000000,
                                  100000001, 2000000000, INT_MAX, INT_MIN, (long long)INT_MAX + 1, -2000000000};

// Every choice it makes is drawn from rng_, seeded once in main.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : rng_(seed) {}

    std::vector<std::uint8_t> Mutate(const std::vector<std::uint8_t>& seed)
    {
        // Seven in ten inputs are first tried as SQL changes; when the seed does not open as a
        // database or cannot be serialized back, raw byte changes are made instead.
        if (Pick(10) < 7) {
            std::vector<std::uint8_t> out;
            if (ThroughSql(seed, out))
                return out;
        }
        return RawBytes(seed);
    }

private:
    // Pick(0) gives 0 rather than dividing by zero.
    std::uint32_t Pick(std::uint32_t n) { return n ? rng_() % n : 0; }

    // One number in three is small, from -50 to 149; the rest come from kInteresting.
    long long Number()
    {
        if (Pick(3) == 0)
            return static_cast<long long>(Pick(200)) - 50;
        return kInteresting[Pick(static_cast<std::uint32_t>(std::size(kInteresting)))];
    }

    std::string VertexText()
    {
        // One text in four takes its point count from Number() % 12000, which keeps the sign; abs
        // then makes it a count, so -3 still writes 6 numbers. Otherwise the count is 0 to 11.
        // Growth stops once the text passes 200000 characters.
        const int n = Pick(4) == 0 ? static_cast<int>(Number() % 12000) : static_cast<int>(Pick(12));
        std::string out;
        for (int i = 0; i < 2 * std::abs(n) && out.size() < 200000; ++i)
            out += (i ? "," : "") + std::to_string(Pick(5) == 0 ? Number() : static_cast<long long>(Pick(80)) - 8);
        // One text in eight gets a trailing ",x" or a bare trailing comma.
        if (Pick(8) == 0)
            out += Pick(2) ? ",x" : ",";
        return out;
    }

    std::string Text()
    {
        // Six shapes: empty, a vertex text, a fixed pipe-separated text, a number alone, a short
        // pipe-separated text holding a number, and a quoted SQL fragment.
        switch (Pick(6)) {
        case 0: return "";
        case 1: return VertexText();
        case 2: return "5|0|12|3|0||22|0|10|2|0|100||";
        case 3: return std::to_string(Number());
        case 4: return "1|" + std::to_string(Number()) + "|||";
        default: return "'); DROP TABLE VO;--";
        }
    }

    // One to three changes made through SQL on the seed loaded in memory.
    bool ThroughSql(const std::vector<std::uint8_t>& seed, std::vector<std::uint8_t>& out)
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(":memory:", &db) != SQLITE_OK)
            return false;
        // FREEONCLOSE hands the buffer to SQLite, which frees it with the connection, so the seed
        // is copied into memory from sqlite3_malloc64; RESIZEABLE lets the changes grow it.
        auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(seed.size()));
        std::memcpy(copy, seed.data(), seed.size());
        if (sqlite3_deserialize(db, "main", copy, static_cast<sqlite3_int64>(seed.size()),
                                static_cast<sqlite3_int64>(seed.size()),
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        // ?1 and ?2 take numbers, ?3 and ?4 texts. A statement that lacks a parameter rejects its
        // bind, which is ignored. A statement naming a table or column the input lacks fails to
        // prepare and is skipped.
        static const char* const kStatements[] = {
            "UPDATE VOP SET vertexCount = ?1, vertices = ?3 WHERE rowid = (SELECT rowid FROM VOP ORDER BY random() LIMIT 1);",
            "UPDATE VOP SET timeCode = ?1 WHERE rowid = (SELECT rowid FROM VOP ORDER BY random() LIMIT 1);",
            "UPDATE VOP SET leftKeyFrame = ?3, rightKeyFrame = ?4 WHERE rowid = (SELECT rowid FROM VOP ORDER BY random() LIMIT 1);",
            "UPDATE VOP SET id_VO = ?1 WHERE rowid = (SELECT rowid FROM VOP ORDER BY random() LIMIT 1);",
            "INSERT INTO VOP (timeCode, id_VO, depth, vertexCount, vertices) VALUES (?1, 1, 0, ?2, ?3);",
            "UPDATE VIDEO SET nbFrames = ?1;",
            "UPDATE VIDEO SET width = ?1, height = ?2;",
            "UPDATE VIDEO SET fileType = ?1, frameRate = ?2;",
            "UPDATE VO SET id = ?1 WHERE rowid = (SELECT rowid FROM VO ORDER BY random() LIMIT 1);",
            "UPDATE VO SET depth = ?1, rgb = ?2, hidden = ?3, locked = ?4;",
            "UPDATE VO SET effects = ?3;",
            "UPDATE VO SET thumbnail = ?3, caption = ?4;",
            "DELETE FROM VO WHERE rowid = (SELECT rowid FROM VO ORDER BY random() LIMIT 1);",
            "DELETE FROM VOP WHERE rowid = (SELECT rowid FROM VOP ORDER BY random() LIMIT 1);",
            "INSERT INTO HISTORY (id, type, vo, frame, textField, integerField, integerField2, blobField, charField, "
            "linkedRecord) VALUES ((SELECT coalesce(max(id), 0) + 1 FROM HISTORY), abs(?1) % 18, 1, ?2, ?4, ?1, ?2, ?3, "
            "?4, 0);",
            "UPDATE HISTORY SET integerField = ?1, integerField2 = ?2 WHERE id = (SELECT id FROM HISTORY ORDER BY random() LIMIT 1);",
            "UPDATE HISTORY SET type = abs(?1) % 18, vo = ?2 WHERE id = (SELECT id FROM HISTORY ORDER BY random() LIMIT 1);",
            "UPDATE HISTORY SET frame = ?1, blobField = ?3, textField = ?4 WHERE id = (SELECT id FROM HISTORY ORDER BY random() LIMIT 1);",
            "UPDATE MISC SET value = ?3 WHERE key = (SELECT key FROM MISC ORDER BY random() LIMIT 1);",
            "INSERT OR REPLACE INTO MISC (key, value) VALUES ('historyCursor', ?1);",
            "UPDATE MISC SET value = '1.7.0' WHERE key = 'version';",
            "ALTER TABLE VO DROP COLUMN effects;",
            "ALTER TABLE VOP DROP COLUMN leftKeyFrame;",
            "DELETE FROM VIDEO;",
        };
        const int changes = 1 + static_cast<int>(Pick(3));
        sqlite3_exec(db, "SELECT random();", nullptr, nullptr, nullptr);
        for (int i = 0; i < changes; ++i) {
            sqlite3_stmt* st = nullptr;
            const char* sql = kStatements[Pick(static_cast<std::uint32_t>(std::size(kStatements)))];
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
                continue;
            // The texts are drawn before the numbers in a fixed order, so the draws from rng_
            // follow one sequence for each seed.
            const std::string a = Text(), b = Text();
            sqlite3_bind_int64(st, 1, Number());
            sqlite3_bind_int64(st, 2, Number());
            sqlite3_bind_text(st, 3, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            // The step's result is ignored: a change that fails, such as a broken constraint,
            // leaves the database as it was, and the next change goes on.
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
        sqlite3_int64 size = 0;
        // Flags 0 makes SQLite return a fresh copy owned by the caller and released with
        // sqlite3_free, or null on failure.
        unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
        const bool ok = bytes != nullptr;
        if (ok)
            out.assign(bytes, bytes + size);
        sqlite3_free(bytes);
        sqlite3_close(db);
        return ok;
    }

    // Bytes flipped, set to limits, or the file cut short.
    std::vector<std::uint8_t> RawBytes(std::vector<std::uint8_t> bytes)
    {
        // An empty file has no byte to pick: Pick(0) gives index 0, which would be out of range.
        if (bytes.empty())
            return bytes;
        const int changes = 1 + static_cast<int>(Pick(8));
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = Pick(static_cast<std::uint32_t>(bytes.size()));
            switch (Pick(4)) {
            case 0: bytes[at] ^= static_cast<std::uint8_t>(1u << Pick(8)); break;
            case 1: bytes[at] = static_cast<std::uint8_t>(Pick(2) ? 0xFF : 0x00); break;
            case 2: bytes[at] = static_cast<std::uint8_t>(Pick(256)); break;
            // Cuts the file to at bytes but never below 100. With at = 40 in a 300-byte file the
            // size becomes 100; in a 60-byte file, any at gives 100, growing it with zero bytes.
            default: bytes.resize(std::max<std::size_t>(at, 100)); break;
            }
        }
        return bytes;
    }

    std::mt19937 rng_;
};

// The seed files: projects of this program and of the older one, with masks, spans,
// effects and a journal left as a crash leaves it.
int WriteSeeds(const fs::path& folder)
{
    fs::create_directories(folder);
    QuietPrompter prompter;
    // Builds one seed through the model and project as editing would, then reshapes the file with
    // plain SQL once the Project has closed.
    auto make = [&](const std::string& name, bool oldStyle, int vertices) {
        const std::string path = (folder / name).string();
        RemoveFileAndLog(path);
        {
            Project project(prompter, kFrames, kWidth, kHeight, MEDIAKIND_VIDEO, 25.0f, ProjectSettings{}, path,
                            "/media/clip.avi", "clip.avi");
            LayerBufferSet buffers(kWidth, kHeight);
            VOManager model(25.0f, kFrames, kWidth, kHeight, &buffers);
            model.SetJournal(&project);
            ModelReplayTarget target(model, buffers);
            project.SetReplayTarget(&target);
            auto polygon = [&](int id, float cx, float cy) {
                std::vector<float> xy;
                for (int i = 0; i < vertices; ++i) {
                    // Points on an ellipse of radii 18 and 14 around (cx, cy); for f = 20 the
                    // centre x is 40, so x runs from 22 to 58, inside the 64-pixel width, and y
                    // from 10 to 38.
                    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(vertices);
                    xy.push_back(cx + 18.0f * std::cos(a));
                    xy.push_back(cy + 14.0f * std::sin(a));
                }
                // Find needs the layer's buffer, which the loop below adds before any polygon is
                // made.
                auto* p = new VertexList(buffers.Find(id), xy.data(), vertices);
                p->SetObjectId(id);
                return p;
            };
            // Each step opens its own undo step, so every change is a separate journal entry.
            for (int id : {1, 2}) {
                buffers.Add(id);
                project.NewUndoStep();
                model.AddLayer(id, 0, true);
            }
            for (int f : {4, 12, 20}) {
                project.NewUndoStep();
                model.AddKeyMask(1, f, polygon(1, 20.0f + static_cast<float>(f), 24.0f), true);
                model.CommitMaskEdit(1, f, false, false);
            }
            project.NewUndoStep();
            model.Interpolate(1, 8, 4, 12, true);
            project.NewUndoStep();
            model.SetLayerEffectSettings(2, true, "5|0|12|3|0||");
            project.Commit(ProjectSettings{});
            // Left unsaved, as a crash leaves it: a rename, a mask change, a span.
            project.NewUndoStep();
            model.SetLayerName(1, true, "renamed");
            project.NewUndoStep();
            model.AddKeyMask(2, 30, polygon(2, 30.0f, 20.0f), true);
            model.CommitMaskEdit(2, 30, false, false);
            project.NewUndoStep();
            model.Interpolate(1, 16, 12, 20, true);
            // Unhooked before target, model, buffers and project go out of scope.
            project.SetReplayTarget(nullptr);
            model.SetJournal(nullptr);
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // Dropping these columns and setting the version string shapes the file like the older
        // program's.
        if (oldStyle)
            sqlite3_exec(db,
                         "ALTER TABLE VO DROP COLUMN effects; ALTER TABLE VOP DROP COLUMN leftKeyFrame; "
                         "ALTER TABLE VOP DROP COLUMN rightKeyFrame; UPDATE MISC SET value = '1.7.0' WHERE key = "
                         "'version';",
                         nullptr, nullptr, nullptr);
        // Small pages keep the seeds small.
        sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA page_size = 512; VACUUM;", nullptr, nullptr, nullptr);
        // Closed before the size is read, so the printed size is that of the finished file.
        sqlite3_close(db);
        std::printf("%s: %ju bytes\n", path.c_str(), static_cast<std::uintmax_t>(fs::file_size(path)));
    };
    make("current.qvo", false, 12);
    make("older-program.qvo", true, 12);
    make("long-polygons.qvo", false, 90);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The seed-writing mode takes exactly one folder argument.
    if (argc == 3 && std::string(argv[1]) == "--write-seeds")
        return WriteSeeds(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seed folder> [mutated inputs] | --write-seeds <folder>\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> seeds;
    std::vector<fs::path> names;
    // Names are sorted because directory order varies between systems, and the mutation loop picks
    // seeds by index.
    for (const auto& entry : fs::directory_iterator(argv[1]))
        if (entry.is_regular_file())
            names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    for (const fs::path& p : names)
        seeds.push_back(ReadBytes(p));
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed files in %s\n", argv[1]);
        return 1;
    }
    // atoi gives 0 for a text that is not a number, so no mutated inputs run; with no second
    // argument, 120 run.
    const int inputs = argc > 2 ? std::atoi(argv[2]) : 120;
    // Every seed runs first as it is.
    for (const auto& seed : seeds)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    // A fixed seed, so the mutator's draws repeat on every run.
    Mutator mutator(20261213u);
    for (int i = 0; i < inputs; ++i) {
        // Round robin: input i mutates seed i % count.
        const std::vector<std::uint8_t> input = mutator.Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()]);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu seeds and %d mutated inputs ran: %d opened, %d loaded, %d journal rows replayed\n", seeds.size(),
                inputs, opened, loaded, replayed);
    std::error_code ec;
    // Removes the scratch folder made by the first input.
    fs::remove_all(ScratchFolder(), ec);
    return 0;
}

#endif
