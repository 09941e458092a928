#pragma once
// The tables of a project file. Every statement binds its values; column names are
// fixed in the code.

#include "project/Database.h"

#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ombrelix {

struct VideoRow {
    std::string fullName;
    std::string titre;
    int nbFrames = 0;
    int width = 0;
    int height = 0;
    int fileType = 0;
    double frameRate = 0.0;
};

struct LayerRow {
    int id = 0;
    std::string caption;
    std::string description;
    std::string url;
    std::string effects;  // empty when the file has no effects column
    std::string thumbnail;
    std::string hidden;
    std::string locked;
    long long rgb = 0;
    int depth = 0;
};

struct MaskRow {
    int timeCode = 0;
    int vertexCount = 0;
    std::string vertices;
    bool leftKeyFrame = false;
    bool rightKeyFrame = false;
};

// One mask row as the table gives it, its texts valid only while it is being visited.
struct MaskRowView {
    std::int64_t rowId = 0;  // the row's place in the table, which rows are read in
    int layerId = 0;
    int timeCode = 0;
    int vertexCount = 0;
    std::string_view vertices;
    bool leftKeyFrame = false;
    bool rightKeyFrame = false;
};

struct HistoryRow {
    int id = 0;
    int type = 0;
    int vo = 0;
    int frame = 0;
    std::string textField;
    int integerField = 0;
    int integerField2 = 0;
    std::string blobField;
    char charField = ' ';
    int linkedRecord = 0;
};

// Base of the table classes: a table object works on a connection it does not own.
class BDD_Objet {
public:
    explicit BDD_Objet(BDD_Connexion& db) : db_(db) {}
    virtual ~BDD_Objet() = default;

protected:
    BDD_Connexion& db_;
};

class BDD_VIDEO : public BDD_Objet {
public:
    using BDD_Objet::BDD_Objet;
    void Insert(const VideoRow& row);
    // The rows of the table (normally one).
    std::vector<VideoRow> Read();
    void SetFullName(const std::string& path);
    // Every layer in depth order, read in one pass. False when the VO table has no
    // effects column (the caller then uses ListLayersWithoutEffects).
    void ListLayers(std::vector<LayerRow>& rows);
    void ListLayersWithoutEffects(std::vector<LayerRow>& rows);
};

class BDD_MISC : public BDD_Objet {
public:
    using BDD_Objet::BDD_Objet;
    bool Exists(const std::string& key);
    void Insert(const std::string& key, const std::string& value);
    void Update(const std::string& key, const std::string& value);
    // Update when the key has a row, else insert.
    void Set(const std::string& key, const std::string& value);
    void Delete(const std::string& key);
    // (key, value) pairs in table order.
    std::vector<std::pair<std::string, std::string>> ReadAll();
    // The value of one key; false when absent.
    bool Get(const std::string& key, std::string& value);
};

class BDD_VO : public BDD_Objet {
public:
    using BDD_Objet::BDD_Objet;
    // A new row under the layer model's own id (a stale row with that id goes first).
    void Insert(int id, const std::string& caption, const std::string& description, const std::string& url,
                const std::string& effects, bool hidden, bool locked, int rgb, int depth);
    void SetCaption(int id, const std::string& text);
    void SetDescription(int id, const std::string& text);
    void SetUrl(int id, const std::string& text);
    void SetEffects(int id, const std::string& text);
    void SetThumbnail(int id, const std::string& text);
    // Two characters: hidden, locked; '0' clears, anything else sets.
    void SetFlags(int id, const std::string& flags);
    void SetRgb(int id, int rgb);
    void SetDepth(int id, int depth);
    void Delete(int id);
    int Count();
    int MaxId();
    void ClearEffects();
    // Gives a table of the older program the effects column, holding `effects` in every
    // existing row (what those layers showed while the column was missing).
    void AddEffectsColumn(const std::string& effects);
};

class BDD_VOP : public BDD_Objet {
public:
    using BDD_Objet::BDD_Objet;
    void ListMasks(int id, std::vector<MaskRow>& rows);
    void ListMasksWithoutKeys(int id, std::vector<MaskRow>& rows);
    // Every mask row of every layer in one pass over the table, in the table's own order
    // (no sorting, so the cost is one read of the table), until `visit` returns false.
    // withKeys false reads a table of the older program, which has no key-flag columns.
    // Returns the rows visited; a failure part-way is thrown after the rows visited
    // before it.
    std::int64_t ForEachMask(bool withKeys, const std::function<bool(const MaskRowView&)>& visit);
    // The largest row id (0 for an empty table): where the rows read so far stand.
    std::int64_t MaxRowId();
    bool Find(int id, int frame);
    // Writes the polygon of (id, frame), adding the row when absent.
    void SetPolygon(int id, int frame, int count, const std::string& vertexText);
    // leftKeyFrame of (id, first) and rightKeyFrame of (id, last) := flag != '0'.
    void SetKeyFlags(int id, char flag, int first, int last);
    void Delete(int id, int frame);
    // Gives a table of the older program the key-frame columns it lacks.
    void AddKeyColumns();
};

class BDD_HISTORY : public BDD_Objet {
public:
    using BDD_Objet::BDD_Objet;
    void Insert(const HistoryRow& row);
    // False when no row has that id.
    bool Read(int id, HistoryRow& row);
    // Every row above `id`, in the order of their ids, each column as stored, so that
    // inserting them again puts back the same rows.
    std::vector<HistoryRow> ReadAbove(int id);
    // The rows of ids first, first + 2, ... up to last (every other id), in the order of
    // their ids, read as Read reads one; ids that name no row are left out.
    std::vector<HistoryRow> ReadEveryOther(int first, int last);
    void Delete(int id);
    // Removes every row above `id`, in one statement.
    void DeleteAbove(int id);
    int Count();
    int MaxId();
    // The highest layer id the journal names (0 when it names none).
    int MaxLayerId();
    void Clear();
};

}
