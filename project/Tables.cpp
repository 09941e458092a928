/*
 * Each method here runs one or a few SQL statements on the project tables Video, Misc, VO, VOP and
 * HISTORY through the connection db_. It prepares a Statement, binds parameters by their ?N
 * numbers, then either runs it or steps through its rows into row structs. The one-field setters
 * share small helpers that bind an id as ?1 and the value as ?2. BDD_MISC::Set and
 * BDD_VOP::SetPolygon write by updating first and inserting only when db_.Changes() reports that
 * no row changed. Older files lack some columns: the readers without effects or keys read those
 * tables, and AddEffectsColumn and AddKeyColumns add the missing columns.
 */
#include "project/Tables.h"

#include "project/ProjectFormat.h"

namespace ombrelix {

// ---------------------------------------------------------------- VIDEO

void BDD_VIDEO::Insert(const VideoRow& row)
{
    static const char* const sql =
        "INSERT INTO Video (fullName, titre, nbFrames, width, height, fileType, frameRate) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);";
    Statement st(db_, sql);
    st.Bind(1, row.fullName).Bind(2, row.titre).Bind(3, row.nbFrames).Bind(4, row.width).Bind(5, row.height);
    st.Bind(6, row.fileType).Bind(7, row.frameRate);
    st.Run();
}

std::vector<VideoRow> BDD_VIDEO::Read()
{
    // Rows come back in the order the engine yields them; a file with no Video row gives an empty
    // vector, and extra rows are all kept.
    static const char* const sql = "SELECT fullName, titre, nbFrames, width, height, fileType, frameRate FROM Video;";
    Statement st(db_, sql);
    std::vector<VideoRow> rows;
    while (st.Step()) {
        VideoRow r;
        r.fullName = st.ColumnText(0);
        r.titre = st.ColumnText(1);
        r.nbFrames = st.ColumnInt(2);
        r.width = st.ColumnInt(3);
        r.height = st.ColumnInt(4);
        r.fileType = st.ColumnInt(5);
        r.frameRate = st.ColumnDouble(6);
        rows.push_back(std::move(r));
    }
    return rows;
}

void BDD_VIDEO::SetFullName(const std::string& path)
{
    // There is no WHERE clause, so every Video row takes the path, however many the file holds.
    static const char* const sql = "UPDATE Video SET fullName = ?1;";
    Statement st(db_, sql);
    st.Bind(1, path);
    st.Run();
}

namespace {

// Reads the columns in select order with a running index c, so both layer queries must list their
// columns in exactly this order. Without effects, every later column moves down by one: thumbnail
// is column 4 instead of 5.
void ReadLayers(Statement& st, bool withEffects, std::vector<LayerRow>& rows)
{
    rows.clear();
    while (st.Step()) {
        LayerRow r;
        int c = 0;
        r.id = st.ColumnInt(c++);
        r.caption = st.ColumnText(c++);
        r.description = st.ColumnText(c++);
        r.url = st.ColumnText(c++);
        if (withEffects)
            r.effects = st.ColumnText(c++);
        // Thumbnail, hidden and locked are taken as stored bytes rather than as text; rgb is read
        // as a 64-bit integer.
        r.thumbnail = st.ColumnBytes(c++);
        r.hidden = st.ColumnBytes(c++);
        r.locked = st.ColumnBytes(c++);
        r.rgb = st.ColumnInt64(c++);
        r.depth = st.ColumnInt(c++);
        rows.push_back(std::move(r));
    }
}

}

void BDD_VIDEO::ListLayers(std::vector<LayerRow>& rows)
{
    // DISTINCT drops only rows equal in every selected column, so two rows with one id that differ
    // anywhere are both returned; ascending depth sets the order.
    static const char* const sql =
        "SELECT DISTINCT id, caption, description, url, effects, thumbnail, hidden, locked, rgb, depth "
        "FROM VO ORDER BY depth;";
    Statement st(db_, sql);
    ReadLayers(st, true, rows);
}

void BDD_VIDEO::ListLayersWithoutEffects(std::vector<LayerRow>& rows)
{
    // For VO tables without the effects column, so each LayerRow::effects keeps its default.
    static const char* const sql =
        "SELECT DISTINCT id, caption, description, url, thumbnail, hidden, locked, rgb, depth "
        "FROM VO ORDER BY depth;";
    Statement st(db_, sql);
    ReadLayers(st, false, rows);
}

// ---------------------------------------------------------------- MISC

bool BDD_MISC::Exists(const std::string& key)
{
    static const char* const sql = "SELECT 1 FROM Misc WHERE key = ?1;";
    Statement st(db_, sql);
    st.Bind(1, key);
    // True as soon as one row matches; duplicate keys are not counted.
    return st.Step();
}

void BDD_MISC::Insert(const std::string& key, const std::string& value)
{
    // Nothing here checks whether the key is already present; Set is the form that updates an
    // existing key.
    static const char* const sql = "INSERT INTO Misc (key, value) VALUES (?1, ?2);";
    Statement st(db_, sql);
    st.Bind(1, key).Bind(2, value);
    st.Run();
}

void BDD_MISC::Update(const std::string& key, const std::string& value)
{
    // Changes every row holding that key, and nothing when no row has it.
    static const char* const sql = "UPDATE Misc SET value = ?2 WHERE key = ?1;";
    Statement st(db_, sql);
    st.Bind(1, key).Bind(2, value);
    st.Run();
}

void BDD_MISC::Set(const std::string& key, const std::string& value)
{
    // An update that changed no row means the key is absent, so the value is inserted; when the
    // key is present, the update alone is enough.
    Update(key, value);
    if (db_.Changes() == 0)
        Insert(key, value);
}

void BDD_MISC::Delete(const std::string& key)
{
    static const char* const sql = "DELETE FROM Misc WHERE key = ?1;";
    Statement st(db_, sql);
    st.Bind(1, key);
    st.Run();
}

std::vector<std::pair<std::string, std::string>> BDD_MISC::ReadAll()
{
    static const char* const sql = "SELECT key, value FROM Misc;";
    Statement st(db_, sql);
    std::vector<std::pair<std::string, std::string>> rows;
    while (st.Step())
        rows.emplace_back(st.ColumnText(0), st.ColumnText(1));
    return rows;
}

bool BDD_MISC::Get(const std::string& key, std::string& value)
{
    static const char* const sql = "SELECT value FROM Misc WHERE key = ?1;";
    Statement st(db_, sql);
    st.Bind(1, key);
    // With no matching row, `value` keeps what the caller put in it.
    if (!st.Step())
        return false;
    value = st.ColumnText(0);
    return true;
}

// ---------------------------------------------------------------- VO

void BDD_VO::Insert(int id, const std::string& caption, const std::string& description, const std::string& url,
                    const std::string& effects, bool hidden, bool locked, int rgb, int depth)
{
    // Deleting first makes Insert a replacement: inserting one id twice leaves a single row. The
    // thumbnail restarts empty, so SetThumbnail must follow when there is one, as WriteShownModel
    // does.
    Delete(id);
    static const char* const sql =
        "INSERT INTO VO (id, caption, description, url, effects, thumbnail, hidden, locked, rgb, depth) "
        "VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7, ?8, ?9);";
    Statement st(db_, sql);
    st.Bind(1, id).Bind(2, caption).Bind(3, description).Bind(4, url).Bind(5, effects);
    // Flags are stored as the texts "1" and "0", the same form SetFlags writes.
    st.Bind(6, hidden ? "1" : "0").Bind(7, locked ? "1" : "0").Bind(8, rgb).Bind(9, depth);
    st.Run();
}

namespace {

void SetText(BDD_Connexion& db, const char* sql, int id, const std::string& text)
{
    Statement st(db, sql);
    st.Bind(1, id).Bind(2, text);
    st.Run();
}

// The single integer a query answers (0 when it answers no row).
int QueryInt(BDD_Connexion& db, const char* sql)
{
    Statement st(db, sql);
    return st.Step() ? st.ColumnInt(0) : 0;
}

// Runs a statement that takes no parameter.
void RunPlain(BDD_Connexion& db, const char* sql)
{
    Statement st(db, sql);
    st.Run();
}

// Runs a statement whose only parameter is an id.
void RunForId(BDD_Connexion& db, const char* sql, int id)
{
    Statement st(db, sql);
    st.Bind(1, id);
    st.Run();
}

void SetInt(BDD_Connexion& db, const char* sql, int id, int value)
{
    Statement st(db, sql);
    st.Bind(1, id).Bind(2, value);
    st.Run();
}

}

void BDD_VO::SetCaption(int id, const std::string& text)
{
    static const char* const sql = "UPDATE VO SET caption = ?2 WHERE id = ?1;";
    SetText(db_, sql, id, text);
}

void BDD_VO::SetDescription(int id, const std::string& text)
{
    static const char* const sql = "UPDATE VO SET description = ?2 WHERE id = ?1;";
    SetText(db_, sql, id, text);
}

void BDD_VO::SetUrl(int id, const std::string& text)
{
    static const char* const sql = "UPDATE VO SET url = ?2 WHERE id = ?1;";
    SetText(db_, sql, id, text);
}

void BDD_VO::SetEffects(int id, const std::string& text)
{
    static const char* const sql = "UPDATE VO SET effects = ?2 WHERE id = ?1;";
    SetText(db_, sql, id, text);
}

void BDD_VO::SetThumbnail(int id, const std::string& text)
{
    static const char* const sql = "UPDATE VO SET thumbnail = ?2 WHERE id = ?1;";
    SetText(db_, sql, id, text);
}

void BDD_VO::SetFlags(int id, const std::string& flags)
{
    static const char* const hiddenSql = "UPDATE VO SET hidden = ?2 WHERE id = ?1;";
    static const char* const lockedSql = "UPDATE VO SET locked = ?2 WHERE id = ?1;";
    // flags holds hidden, then locked. A missing character counts as '0', and any character other
    // than '0' counts as set: "10" hides without locking, "" clears both, and "x" hides.
    const char h = flags.size() > 0 ? flags[0] : '0';
    const char l = flags.size() > 1 ? flags[1] : '0';
    SetText(db_, hiddenSql, id, h == '0' ? "0" : "1");
    SetText(db_, lockedSql, id, l == '0' ? "0" : "1");
}

void BDD_VO::SetRgb(int id, int rgb)
{
    static const char* const sql = "UPDATE VO SET rgb = ?2 WHERE id = ?1;";
    SetInt(db_, sql, id, rgb);
}

void BDD_VO::SetDepth(int id, int depth)
{
    static const char* const sql = "UPDATE VO SET depth = ?2 WHERE id = ?1;";
    SetInt(db_, sql, id, depth);
}

void BDD_VO::Delete(int id)
{
    static const char* const sql = "DELETE FROM VO WHERE id = ?1;";
    RunForId(db_, sql, id);
}

int BDD_VO::Count()
{
    static const char* const sql = "SELECT count(*) FROM VO;";
    return QueryInt(db_, sql);
}

int BDD_VO::MaxId()
{
    static const char* const sql = "SELECT max(id) FROM VO;";
    return QueryInt(db_, sql);
}

void BDD_VO::ClearEffects()
{
    // Empties the effects of every layer. The column must exist for this statement to run, so on
    // an old file AddEffectsColumn comes first.
    static const char* const sql = "UPDATE VO SET effects = '';";
    RunPlain(db_, sql);
}

void BDD_VO::AddEffectsColumn(const std::string& effects)
{
    // When the column already exists nothing changes, so stored effects are never overwritten.
    // When the column is added, every existing layer gets the given text.
    if (db_.HasColumn("VO", "effects"))
        return;
    RunPlain(db_, "ALTER TABLE VO ADD COLUMN effects TEXT;");
    Statement st(db_, "UPDATE VO SET effects = ?1;");
    st.Bind(1, effects);
    st.Run();
}

// ---------------------------------------------------------------- VOP

void BDD_VOP::ListMasks(int id, std::vector<MaskRow>& rows)
{
    static const char* const sql =
        "SELECT timeCode, vertexCount, vertices, leftKeyFrame, rightKeyFrame FROM VOP "
        "WHERE id_VO = ?1 ORDER BY timeCode;";
    Statement st(db_, sql);
    st.Bind(1, id);
    rows.clear();
    while (st.Step()) {
        MaskRow r;
        r.timeCode = st.ColumnInt(0);
        r.vertexCount = st.ColumnInt(1);
        r.vertices = st.ColumnBytes(2);
        // Key flags come back as stored text and count as set when ParseInt gives anything but 0.
        r.leftKeyFrame = ParseInt(st.ColumnBytes(3)) != 0;
        r.rightKeyFrame = ParseInt(st.ColumnBytes(4)) != 0;
        rows.push_back(std::move(r));
    }
}

void BDD_VOP::ListMasksWithoutKeys(int id, std::vector<MaskRow>& rows)
{
    // For VOP tables without the key columns; the MaskRow flags keep their defaults.
    static const char* const sql =
        "SELECT timeCode, vertexCount, vertices FROM VOP WHERE id_VO = ?1 ORDER BY timeCode;";
    Statement st(db_, sql);
    st.Bind(1, id);
    rows.clear();
    while (st.Step()) {
        MaskRow r;
        r.timeCode = st.ColumnInt(0);
        r.vertexCount = st.ColumnInt(1);
        r.vertices = st.ColumnBytes(2);
        rows.push_back(std::move(r));
    }
}

namespace {

// A key flag as the C library's atoi reads it: set when not 0. Nearly every flag is one
// character, "0" or "1".
bool FlagSet(std::string_view text)
{
    // A single character decides at once: '1' to '9' means set, and '0' or any other character
    // means not set. Longer texts go through ParseInt.
    if (text.size() == 1)
        return text[0] >= '1' && text[0] <= '9';
    return ParseInt(text) != 0;
}

}

std::int64_t BDD_VOP::ForEachMask(bool withKeys, const std::function<bool(const MaskRowView&)>& visit)
{
    static const char* const keyedSql =
        "SELECT rowid, id_VO, timeCode, vertexCount, vertices, leftKeyFrame, rightKeyFrame FROM VOP;";
    static const char* const plainSql = "SELECT rowid, id_VO, timeCode, vertexCount, vertices FROM VOP;";
    Statement st(db_, withKeys ? keyedSql : plainSql);
    std::int64_t rows = 0;
    // The one MaskRowView r is refilled for every row, so a visitor that keeps a row must copy it.
    // With withKeys false, its flags are never written and keep their initial values.
    MaskRowView r;
    while (st.Step()) {
        r.rowId = st.ColumnInt64(0);
        r.layerId = st.ColumnInt(1);
        r.timeCode = st.ColumnInt(2);
        r.vertexCount = st.ColumnInt(3);
        r.vertices = st.ColumnView(4);
        if (withKeys) {
            r.leftKeyFrame = FlagSet(st.ColumnView(5));
            r.rightKeyFrame = FlagSet(st.ColumnView(6));
        }
        // The row is counted before the visit, so the row a visitor stops on is included: stopping
        // at the third row returns 3. The query has no ORDER BY, so rows come in whatever order
        // the engine gives.
        ++rows;
        if (!visit(r))
            break;
    }
    return rows;
}

std::int64_t BDD_VOP::MaxRowId()
{
    Statement st(db_, "SELECT max(rowid) FROM VOP;");
    return st.Step() ? st.ColumnInt64(0) : 0;
}

bool BDD_VOP::Find(int id, int frame)
{
    static const char* const sql = "SELECT timeCode FROM VOP WHERE id_VO = ?1 AND timeCode = ?2;";
    Statement st(db_, sql);
    st.Bind(1, id).Bind(2, frame);
    return st.Step();
}

void BDD_VOP::SetPolygon(int id, int frame, int count, const std::string& vertexText)
{
    static const char* const updateSql =
        "UPDATE VOP SET vertexCount = ?3, vertices = ?4 WHERE id_VO = ?1 AND timeCode = ?2;";
    static const char* const insertSql =
        "INSERT INTO VOP (id_VO, timeCode, vertexCount, vertices) VALUES (?1, ?2, ?3, ?4);";
    {
        Statement st(db_, updateSql);
        st.Bind(1, id).Bind(2, frame).Bind(3, count).Bind(4, vertexText);
        st.Run();
    }
    if (db_.Changes() == 0) {
        Statement st(db_, insertSql);
        st.Bind(1, id).Bind(2, frame).Bind(3, count).Bind(4, vertexText);
        st.Run();
    }
}

void BDD_VOP::SetKeyFlags(int id, char flag, int first, int last)
{
    static const char* const leftSql = "UPDATE VOP SET leftKeyFrame = ?3 WHERE id_VO = ?1 AND timeCode = ?2;";
    static const char* const rightSql = "UPDATE VOP SET rightKeyFrame = ?3 WHERE id_VO = ?1 AND timeCode = ?2;";
    // Any flag other than '0' writes "1". The left flag goes on the row at `first` and the right
    // flag on the row at `last`. A frame that no row has, such as the -1 WriteShownModel passes,
    // makes that half change nothing.
    const char* value = flag == '0' ? "0" : "1";
    {
        Statement st(db_, leftSql);
        st.Bind(1, id).Bind(2, first).Bind(3, value);
        st.Run();
    }
    Statement st(db_, rightSql);
    st.Bind(1, id).Bind(2, last).Bind(3, value);
    st.Run();
}

void BDD_VOP::AddKeyColumns()
{
    // Each column is checked on its own, so a table that already has one of them gets only the
    // other; rows already present hold NULL in an added column.
    if (!db_.HasColumn("VOP", "leftKeyFrame"))
        RunPlain(db_, "ALTER TABLE VOP ADD COLUMN leftKeyFrame CHAR;");
    if (!db_.HasColumn("VOP", "rightKeyFrame"))
        RunPlain(db_, "ALTER TABLE VOP ADD COLUMN rightKeyFrame CHAR;");
}

void BDD_VOP::Delete(int id, int frame)
{
    static const char* const sql = "DELETE FROM VOP WHERE id_VO = ?1 AND timeCode = ?2;";
    Statement st(db_, sql);
    st.Bind(1, id).Bind(2, frame);
    st.Run();
}

// ---------------------------------------------------------------- HISTORY

void BDD_HISTORY::Insert(const HistoryRow& row)
{
    static const char* const sql =
        "INSERT INTO HISTORY (id, type, vo, frame, textField, integerField, integerField2, blobField, charField, "
        "linkedRecord) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10);";
    Statement st(db_, sql);
    st.Bind(1, row.id).Bind(2, row.type).Bind(3, row.vo).Bind(4, row.frame).Bind(5, row.textField);
    st.Bind(6, row.integerField).Bind(7, row.integerField2).Bind(8, row.blobField);
    // charField is a single char, stored as a one-character text.
    st.Bind(9, std::string(1, row.charField)).Bind(10, row.linkedRecord);
    st.Run();
}

namespace {

// The row under a statement that selects the ten columns in their order; the text column
// is taken as stored when `asStored`, else as UTF-8 text.
void TakeHistoryRow(const Statement& st, HistoryRow& row, bool asStored)
{
    row.id = st.ColumnInt(0);
    row.type = st.ColumnInt(1);
    row.vo = st.ColumnInt(2);
    row.frame = st.ColumnInt(3);
    // Only ReadAbove asks for the stored form; Read and ReadEveryOther take UTF-8 text.
    row.textField = asStored ? st.ColumnBytes(4) : st.ColumnText(4);
    row.integerField = st.ColumnInt(5);
    row.integerField2 = st.ColumnInt(6);
    row.blobField = st.ColumnBytes(7);
    const std::string c = st.ColumnBytes(8);
    // An empty stored value reads back as a blank.
    row.charField = c.empty() ? ' ' : c[0];
    row.linkedRecord = st.ColumnInt(9);
}

}

bool BDD_HISTORY::Read(int id, HistoryRow& row)
{
    static const char* const sql =
        "SELECT id, type, vo, frame, textField, integerField, integerField2, blobField, charField, linkedRecord "
        "FROM HISTORY WHERE id = ?1;";
    Statement st(db_, sql);
    st.Bind(1, id);
    // When no history record has that id, row is left unchanged.
    if (!st.Step())
        return false;
    TakeHistoryRow(st, row, false);
    return true;
}

std::vector<HistoryRow> BDD_HISTORY::ReadAbove(int id)
{
    static const char* const sql =
        "SELECT id, type, vo, frame, textField, integerField, integerField2, blobField, charField, linkedRecord "
        "FROM HISTORY WHERE id > ?1 ORDER BY id;";
    Statement st(db_, sql);
    st.Bind(1, id);
    std::vector<HistoryRow> rows;
    while (st.Step()) {
        rows.emplace_back();
        TakeHistoryRow(st, rows.back(), true);
    }
    return rows;
}

std::vector<HistoryRow> BDD_HISTORY::ReadEveryOther(int first, int last)
{
    static const char* const sql =
        "SELECT id, type, vo, frame, textField, integerField, integerField2, blobField, charField, linkedRecord "
        "FROM HISTORY WHERE id BETWEEN ?1 AND ?2 AND (id - ?1) % 2 = 0 ORDER BY id;";
    Statement st(db_, sql);
    st.Bind(1, first).Bind(2, last);
    std::vector<HistoryRow> rows;
    while (st.Step()) {
        rows.emplace_back();
        TakeHistoryRow(st, rows.back(), false);
    }
    return rows;
}

void BDD_HISTORY::Delete(int id)
{
    static const char* const sql = "DELETE FROM HISTORY WHERE id = ?1;";
    RunForId(db_, sql, id);
}

void BDD_HISTORY::DeleteAbove(int id)
{
    // Strictly greater: the record `id` itself stays.
    static const char* const sql = "DELETE FROM HISTORY WHERE id > ?1;";
    RunForId(db_, sql, id);
}

int BDD_HISTORY::Count()
{
    static const char* const sql = "SELECT count(*) FROM HISTORY;";
    return QueryInt(db_, sql);
}

int BDD_HISTORY::MaxId()
{
    static const char* const sql = "SELECT max(id) FROM HISTORY;";
    return QueryInt(db_, sql);
}

int BDD_HISTORY::MaxLayerId()
{
    static const char* const sql = "SELECT max(vo) FROM HISTORY;";
    return QueryInt(db_, sql);
}

void BDD_HISTORY::Clear()
{
    static const char* const sql = "DELETE FROM HISTORY;";
    RunPlain(db_, sql);
}

}
