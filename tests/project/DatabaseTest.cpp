#include "project/Database.h"
#include "project/Tables.h"
#include "resources/EmbeddedResource.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

using namespace ombrelix;
namespace fs = std::filesystem;

namespace {

std::string Schema()
{
    return FindResource("data/sql/structure.sql").str();
}

// A fresh project-shaped database.
struct SchemaDb {
    test::TempDir dir;
    std::string path = dir.file("p.oms");
    BDD_Connexion db{path, BDD_Connexion::Mode::CreateNew};
    SchemaDb() { db.ExecuteScript(Schema()); }
};

}

TEST(Schema, IsTheEmbeddedTextOfTwentySevenCrLfLines)
{
    const std::string s = Schema();
    ASSERT_EQ(s.size(), 1333u);
    int lines = 0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == '\r' && s[i + 1] == '\n')
            ++lines;
    EXPECT_EQ(lines, 27);
    EXPECT_EQ(s.find('\n'), s.find("\r\n") + 1);
    EXPECT_EQ(s.substr(0, s.find("\r\n")), "CREATE TABLE I_Frame ( cle_projet TEXT, offset INTEGER(8)  );");
}

TEST(Schema, CreatesTheTablesOnceAndFailsOnASecondRun)
{
    SchemaDb f;
    for (const char* t : {"I_Frame", "VIDEO", "MISC", "VO", "VOP", "HISTORY"})
        EXPECT_TRUE(f.db.HasTable(t)) << t;
    EXPECT_THROW(f.db.ExecuteScript(Schema()), BDD_MyException::ErreurRequete);
}

TEST(Connexion, ExistingModeNeverCreatesAFile)
{
    test::TempDir dir;
    const std::string missing = dir.file("missing.oms");
    EXPECT_THROW(BDD_Connexion(missing, BDD_Connexion::Mode::Existing), BDD_MyException::ErreurConnexion);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_THROW(BDD_Connexion(dir.path().string(), BDD_Connexion::Mode::Existing), BDD_MyException::ErreurConnexion);
}

TEST(Connexion, RefusesAttachAndSchemaWrites)
{
    SchemaDb f;
    EXPECT_THROW(f.db.ExecuteScript("ATTACH DATABASE '" + f.dir.file("other.db") + "' AS other;"),
                 BDD_MyException::ErreurRequete);
    EXPECT_FALSE(fs::exists(f.dir.file("other.db")));
    // Defensive mode: writable_schema has no effect, so sqlite_master stays read-only.
    f.db.ExecuteScript("PRAGMA writable_schema = ON;");
    EXPECT_THROW(f.db.ExecuteScript("UPDATE sqlite_master SET sql = 'x' WHERE name = 'VO';"),
                 BDD_MyException::ErreurRequete);
}

TEST(Tables, HostileTextsAreStoredAsData)
{
    SchemaDb f;
    BDD_VO vo(f.db);
    BDD_MISC misc(f.db);
    const std::string hostile = "it's \"x\"'); DROP TABLE VO;--";
    vo.Insert(4, hostile, "d'", "u'", "e|'", false, true, 0x112233, 0);
    misc.Set("perspective", hostile);
    std::vector<LayerRow> rows;
    BDD_VIDEO(f.db).ListLayers(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 4);
    EXPECT_EQ(rows[0].caption, hostile);
    EXPECT_EQ(rows[0].description, "d'");
    EXPECT_EQ(rows[0].effects, "e|'");
    EXPECT_EQ(rows[0].hidden, "0");
    EXPECT_EQ(rows[0].locked, "1");
    EXPECT_EQ(rows[0].rgb, 0x112233);
    std::string v;
    ASSERT_TRUE(misc.Get("perspective", v));
    EXPECT_EQ(v, hostile);
    EXPECT_TRUE(f.db.HasTable("VO"));
}

TEST(Tables, MiscSetUpdatesInPlaceOrAppends)
{
    SchemaDb f;
    BDD_MISC misc(f.db);
    misc.Insert("version", "1.12.1");
    misc.Set("alpha", "50");
    misc.Set("alpha", "70");
    const auto all = misc.ReadAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], std::make_pair(std::string("alpha"), std::string("70")));
    EXPECT_THROW(misc.Insert("alpha", "1"), BDD_MyException::ErreurRequete);  // unique key
}

TEST(Tables, MaskRowsFollowTheirLayer)
{
    SchemaDb f;
    BDD_VO vo(f.db);
    BDD_VOP vop(f.db);
    EXPECT_EQ(vo.MaxId(), 0);
    vo.Insert(1, "a", "", "", "", false, false, 0, 0);
    vo.Insert(2, "b", "", "", "", false, false, 0, 1);
    vop.SetPolygon(1, 10, 3, "1,2,3,4,5,6");
    vop.SetKeyFlags(1, '1', 10, 20);
    vop.SetPolygon(1, 20, 3, "7,8,9,10,11,12");
    vop.SetKeyFlags(1, '1', 10, 20);
    vop.SetPolygon(1, 10, 4, "0,0,9,0,9,9,0,9");  // update keeps the key flags
    vop.SetPolygon(2, 5, 3, "1,1,2,2,3,3");

    std::vector<MaskRow> rows;
    vop.ListMasks(1, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].timeCode, 10);
    EXPECT_EQ(rows[0].vertexCount, 4);
    EXPECT_EQ(rows[0].vertices, "0,0,9,0,9,9,0,9");
    EXPECT_TRUE(rows[0].leftKeyFrame);
    EXPECT_FALSE(rows[0].rightKeyFrame);
    EXPECT_TRUE(rows[1].rightKeyFrame);

    vo.Delete(1);  // the trigger removes its masks, not the other layer's
    vop.ListMasks(1, rows);
    EXPECT_TRUE(rows.empty());
    vop.ListMasks(2, rows);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(vo.Count(), 1);
    EXPECT_EQ(vo.MaxId(), 2);

    vo.Insert(2, "again", "", "", "", false, false, 0, 0);  // a stale row with the id goes first
    vop.ListMasks(2, rows);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(vo.Count(), 1);
}

TEST(Tables, HistoryRowsKeepEveryColumn)
{
    SchemaDb f;
    BDD_HISTORY h(f.db);
    for (int id = 1; id <= 6; ++id) {
        HistoryRow r;
        r.id = id;
        r.type = 5;
        r.vo = 3;
        r.frame = id * 10;
        r.textField = "t'" + std::to_string(id);
        r.integerField = -id;
        r.integerField2 = id;
        r.blobField = "1,2,3,4,5,6";
        r.charField = '1';
        r.linkedRecord = 1;
        h.Insert(r);
    }
    HistoryRow r;
    ASSERT_TRUE(h.Read(4, r));
    EXPECT_EQ(r.frame, 40);
    EXPECT_EQ(r.textField, "t'4");
    EXPECT_EQ(r.integerField, -4);
    EXPECT_EQ(r.blobField, "1,2,3,4,5,6");
    EXPECT_EQ(r.charField, '1');
    h.DeleteAbove(4);
    EXPECT_EQ(h.Count(), 4);
    EXPECT_EQ(h.MaxId(), 4);
    EXPECT_FALSE(h.Read(5, r));
    h.Clear();
    EXPECT_EQ(h.MaxId(), 0);
}

TEST(Tables, WindowsTextsReadAsUtf8)
{
    SchemaDb f;
    // A caption written by a program that stored Windows-1252 bytes.
    ASSERT_EQ(sqlite3_exec(f.db.handle(),
                           "INSERT INTO VO (id, caption, description, url, effects, thumbnail, hidden, locked, rgb, depth)"
                           " VALUES (1, CAST(x'436166E9' AS TEXT), 'd', 'u', '', '', '0', '0', 0, 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::vector<LayerRow> rows;
    BDD_VIDEO(f.db).ListLayers(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].caption, "Caf\xC3\xA9");
}

TEST(Transactions, AFailureInsideRollsBackEverything)
{
    SchemaDb f;
    BDD_MISC misc(f.db);
    misc.Insert("alpha", "1");
    try {
        Transaction outer(f.db);
        misc.Set("alpha", "2");
        {
            Transaction inner(f.db);
            misc.Insert("alpha", "dup");  // throws: unique key
            inner.Commit();
        }
        outer.Commit();
        FAIL() << "the duplicate key should have thrown";
    } catch (const BDD_MyException::ErreurRequete&) {
    }
    std::string v;
    ASSERT_TRUE(misc.Get("alpha", v));
    EXPECT_EQ(v, "1");
    EXPECT_EQ(f.db.TransactionDepth(), 0);
}
