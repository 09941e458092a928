/*
 * Builds synthetic tracked-mask outlines and writes a long project from them. WriteLongProject
 * first lets a Project create the file and closes it again, so the schema and media row exist. It
 * then reopens the file through raw SQLite and, in one transaction, inserts a VO row for each
 * layer followed by a VOP row for each of that layer's frames, adding up the totals as it goes.
 * TrackedVertexCount and TrackedOutline depend only on the shape, the layer and the frame.
 * TrackedOutlineText can therefore rebuild exactly the text that was written, so a reader's result
 * can be compared against it.
 */
#include "bench/project/LongProject.h"

#include "bench/SilentPrompter.h"
#include "project/Project.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace ombrelix::bench {

namespace {

// 2π.
constexpr double kTwoPi = 6.283185307179586;

// The outline of layer `layer`'s object on `frame`, as a vertex text: a wobbly ellipse
// that wanders over the frame and breathes, the way a tracked object's mask moves.
void TrackedOutline(const LongProjectShape& shape, int layer, int frame, int n, std::string& text)
{
    // t is in seconds. The centre wanders over 0.12 to 0.88 of the width and 0.14 to 0.86 of the
    // height, and phase keeps layers apart.
    const double t = frame / static_cast<double>(shape.frameRate);
    const double phase = 0.7 * layer;
    const double cx = shape.width * (0.5 + 0.38 * std::sin(0.05 * t + phase));
    const double cy = shape.height * (0.5 + 0.36 * std::sin(0.031 * t + 2.0 * phase));
    // For layer 0, rx ranges from 35 to 85 px; each later layer adds 7 px.
    const double rx = 60.0 + 7.0 * layer + 25.0 * std::sin(0.2 * t + phase);
    const double ry = 50.0 + 6.0 * layer + 20.0 * std::cos(0.17 * t + phase);
    text.clear();
    char number[16];
    for (int i = 0; i < n; ++i) {
        const double a = kTwoPi * i / n;
        // wobble stays between 0.8 and 1.2.
        const double wobble = 1.0 + 0.15 * std::sin(3.0 * a + 0.4 * t + layer) + 0.05 * std::sin(7.0 * a);
        // Clamped to the frame and then truncated, so every coordinate is an integer pixel inside
        // it.
        const int x = static_cast<int>(std::clamp(cx + rx * wobble * std::cos(a), 0.0, shape.width - 1.0));
        const int y = static_cast<int>(std::clamp(cy + ry * wobble * std::sin(a), 0.0, shape.height - 1.0));
        if (i > 0)
            text += ',';
        // to_chars writes without a terminator, so only up to .ptr is appended. Any int fits in 16
        // bytes. The resulting text reads "x,y,x,y,…".
        text.append(number, std::to_chars(number, number + sizeof number, x).ptr);
        text += ',';
        text.append(number, std::to_chars(number, number + sizeof number, y).ptr);
    }
}

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}

std::string TrackedOutlineText(const LongProjectShape& shape, int layer, int frame)
{
    std::string text;
    TrackedOutline(shape, layer, frame, TrackedVertexCount(layer, frame), text);
    return text;
}

int TrackedVertexCount(int layer, int frame)
{
    // Mostly steady along a track, drifting through the whole 40..300 range over minutes.
    const double drift = 0.5 + 0.5 * std::sin(frame / 1500.0 + 1.3 * layer);
    // drift is between 0 and 1, so the count is 40 to 300. Its period is 2π × 1500 ≈ 9,425 frames,
    // about 6.3 minutes at 25 fps.
    return 40 + static_cast<int>(260.0 * drift);
}

bool WriteLongProject(const std::string& path, const std::string& mediaPath, const LongProjectShape& shape,
                      LongProjectTotals& totals)
{
    // Totals are reset even when writing fails.
    totals = LongProjectTotals{};
    {
        SilentPrompter prompter;
        Project project(prompter, shape.frames, shape.width, shape.height, MEDIAKIND_VIDEO, shape.frameRate,
                        ProjectSettings{}, path, mediaPath, mediaPath.substr(mediaPath.find_last_of('/') + 1));
        if (!project.IsConnected())
            return false;
    }
    sqlite3* db = nullptr;
    // READWRITE without CREATE, so the file has to be the one the Project just made. sqlite3_close
    // also releases a handle that failed to open.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // ok chains every step, so after the first failure later statements are skipped and COMMIT is
    // never reached.
    bool ok = Exec(db, "PRAGMA synchronous = OFF;") && Exec(db, "BEGIN;");
    sqlite3_stmt* layer = nullptr;
    sqlite3_stmt* mask = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO VO (id, caption, description, url, effects, thumbnail, hidden, locked, rgb, "
                            "depth) VALUES (?1, ?2, '', '', '5|0|12|3|0||', '', '0', '0', ?3, ?4);",
                            -1, &layer, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db,
                            "INSERT INTO VOP (timeCode, id_VO, vertexCount, vertices, leftKeyFrame, rightKeyFrame) "
                            "VALUES (?1, ?2, ?3, ?4, '0', '0');",
                            -1, &mask, nullptr) == SQLITE_OK;
    std::string text;
    for (int l = 0; ok && l < shape.layers; ++l) {
        const int id = l + 1;
        const std::string name = "Object " + std::to_string(id);
        sqlite3_bind_int(layer, 1, id);
        sqlite3_bind_text(layer, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        // Packs two values into rgb. For id 1 it gives 37 << 8 | 91 = 9,563.
        sqlite3_bind_int(layer, 3, (37 * id) << 8 | (91 * id & 0xFF));
        sqlite3_bind_int(layer, 4, l);
        ok = sqlite3_step(layer) == SQLITE_DONE;
        sqlite3_reset(layer);
        for (int f = 0; ok && f < shape.frames; ++f) {
            const int n = TrackedVertexCount(l, f);
            TrackedOutline(shape, l, f, n, text);
            sqlite3_bind_int(mask, 1, f);
            sqlite3_bind_int(mask, 2, id);
            sqlite3_bind_int(mask, 3, n);
            // text is not touched again until after step and reset, so SQLite can use it in place.
            sqlite3_bind_text(mask, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            ok = sqlite3_step(mask) == SQLITE_DONE;
            sqlite3_reset(mask);
            ++totals.masks;
            totals.vertices += n;
            totals.textBytes += static_cast<std::int64_t>(text.size());
        }
    }
    sqlite3_finalize(layer);
    sqlite3_finalize(mask);
    // Commits only when every insert finished with SQLITE_DONE.
    ok = ok && Exec(db, "COMMIT;");
    sqlite3_close(db);
    return ok;
}

}
