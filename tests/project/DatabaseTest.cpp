#include "project/Database.h"
#include "project/Tables.h"
#include "resources/EmbeddedResource.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <condition_variable>
#include <mutex>
#include <thread>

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

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The first column of the first row a query gives on a file read alone (no log beside it).
std::string ReadAlone(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string value = "(no row)";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            value = sqlite3_errmsg(db);
        else if (sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            value = sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

}

TEST(Connexion, AFoldIntoTheFileStartsOnlyWithRoomForAllOfIt)
{
    // A file standing alone with one row, whose log holds a second row that made the
    // database 3 MiB longer. Each way of folding the log in, on a disk with room for all
    // of it, none, or only a part: without the room nothing is folded, the file and its
    // log keep their bytes and times (also through the close) and the reason is known;
    // the file alone is sound in every case.
    using Fold = std::function<bool(BDD_Connexion&)>;
    const Fold checkpoint = [](BDD_Connexion& c) { return c.Checkpoint(); };
    const Fold keepingLog = [](BDD_Connexion& c) { return c.CheckpointKeepingLog(); };
    const Fold close = [](BDD_Connexion& c) { return c.Close(); };
    constexpr long long kGrowth = 3 << 20;
    struct Case {
        const char* label;
        Fold fold;
        long long room;   // -1: no limit
        bool folds;
    };
    const Case cases[] = {
        {"checkpoint with room", checkpoint, -1, true},
        {"checkpoint on a full disk", checkpoint, 0, false},
        {"checkpoint with room for half", checkpoint, kGrowth / 2, false},
        {"keeping the log, with room", keepingLog, -1, true},
        {"keeping the log, on a full disk", keepingLog, 0, false},
        {"keeping the log, with room for half", keepingLog, kGrowth / 2, false},
        {"close with room", close, -1, true},
        {"close on a full disk", close, 0, false},
        {"close with room for half", close, kGrowth / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        test::FullDisk disk;
        const std::string path = dir.file("p.oms");
        const std::string alone = dir.file("alone.oms");
        std::string file, log;
        {
            auto made = std::make_unique<BDD_Connexion>(path, BDD_Connexion::Mode::CreateNew);
            made->UseWriteAheadLog();
            made->ExecuteScript("CREATE TABLE t (x BLOB);");
            Statement(*made, "INSERT INTO t VALUES ('small');").Run();
            ASSERT_TRUE(made->Checkpoint());
            Statement(*made, "INSERT INTO t VALUES (?1);").Bind(1, std::string(kGrowth, 'x')).Run();
            ASSERT_EQ(made->journalMode(), BDD_Connexion::JournalMode::WriteAheadLog);
            made->CloseAsItIs();
            // An old time, which any write would change. Given before the connection is
            // opened, it is no other program's doing for that connection.
            const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
            BDD_Connexion db(path, BDD_Connexion::Mode::Existing);
            ASSERT_EQ(db.journalMode(), BDD_Connexion::JournalMode::WriteAheadLog);
            file = Bytes(path);
            log = Bytes(path + "-wal");
            ASSERT_LT(file.size(), static_cast<std::size_t>(kGrowth));

            if (c.room < 0)
                disk.Free();
            else
                disk.LeaveRoom(c.room);
            EXPECT_EQ(c.fold(db), c.folds);
            if (!c.folds) {
                ASSERT_NE(db.FoldFailure(), nullptr);
                EXPECT_TRUE(BDD_MyException::NoSpaceLeft(*db.FoldFailure()));
                EXPECT_EQ(BDD_MyException::FailureReason(*db.FoldFailure()), std::strerror(ENOSPC));
            } else {
                EXPECT_EQ(db.FoldFailure(), nullptr);
            }
        }   // closed: a fold held back is not started by the close
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        if (!c.folds) {
            EXPECT_TRUE(Bytes(path) == file) << "the file changed";
            EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
            EXPECT_TRUE(Bytes(path + "-wal") == log) << "the log changed";
        } else {
            EXPECT_FALSE(fs::exists(path + "-wal"));
        }
        disk.Free();
        fs::copy_file(path, alone);
        EXPECT_EQ(ReadAlone(alone, "PRAGMA integrity_check;"), "ok");
        EXPECT_EQ(ReadAlone(alone, "SELECT count(*) FROM t;"), c.folds ? "2" : "1");
        // Nothing is lost: the log still holds what the file does not.
        EXPECT_EQ(ReadAlone(path, "SELECT count(*) FROM t;"), "2");
    }
}

TEST(Connexion, AWriteOfOursThatFailsOnAFullDiskIsNoOtherProgramsWrite)
{
    // A write the disk refuses half way changes the files (what fits is written, the times
    // move): that is this connection's doing, and once there is room again its writes go
    // through as before.
    using Write = std::function<void(BDD_Connexion&)>;
    const std::string large(2 << 20, 'x');   // more pages than the cache holds
    const Write alone = [&](BDD_Connexion& db) { Statement(db, "INSERT INTO t VALUES (?1);").Bind(1, large).Run(); };
    const Write inTransaction = [&](BDD_Connexion& db) {
        Transaction tx(db);
        Statement(db, "INSERT INTO t VALUES (?1);").Bind(1, large).Run();
        tx.Commit();
    };
    const Write innerFailure = [&](BDD_Connexion& db) {
        Transaction outer(db);
        try {
            Transaction inner(db);
            Statement(db, "INSERT INTO t VALUES (?1);").Bind(1, large).Run();
            inner.Commit();
        } catch (const BDD_MyException::ErreurRequete&) {
        }
        outer.Commit();
    };
    struct Case {
        const char* label;
        Write write;
        int cachePages;
    };
    const Case cases[] = {
        {"a statement of its own, its commit refused", alone, 2000},
        {"a transaction, its commit refused", inTransaction, 2000},
        {"a transaction whose pages spill into a full disk, rolled back", inTransaction, 10},
        {"an inner step refused, the outer transaction rolled back", innerFailure, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        test::FullDisk disk;
        const std::string path = dir.file("p.oms");
        BDD_Connexion db(path, BDD_Connexion::Mode::CreateNew);
        db.UseWriteAheadLog();
        db.ExecuteScript("CREATE TABLE t (x BLOB);");
        Statement(db, ("PRAGMA cache_size = " + std::to_string(c.cachePages) + ";").c_str()).Run();
        Statement(db, "INSERT INTO t VALUES ('small');").Run();
        ASSERT_EQ(db.journalMode(), BDD_Connexion::JournalMode::WriteAheadLog);
        disk.LeaveRoom(64 << 10);
        EXPECT_THROW(c.write(db), BDD_MyException::ErreurRequete);
        EXPECT_FALSE(db.WrittenElsewhere());
        disk.Free();
        EXPECT_NO_THROW(c.write(db));
        EXPECT_FALSE(db.WrittenElsewhere());
        EXPECT_TRUE(db.Checkpoint());
        EXPECT_EQ(ReadAlone(path, "SELECT count(*) FROM t;"), "2");
    }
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

TEST(Connexion, AWriteThatWaitsForAnotherProgramsCommitDoesNotTakeItForOurs)
{
    // Another program holds the write lock and commits while our write waits for it: the
    // comparison that decides whether another program wrote is made once the lock is
    // ours, whatever the kind of write, so its commit is never taken for ours.
    struct Case {
        const char* label;
        bool logFirst;  // the file is in the log's mode before the write
        std::function<void(BDD_Connexion&)> write;
    };
    const auto refused = [](BDD_Connexion& db, const std::function<void()>& write) {
        EXPECT_THROW(write(), BDD_MyException::ErreurEcritAilleurs);
        (void)db;
    };
    const Case cases[] = {
        {"a statement of its own", true,
         [&](BDD_Connexion& db) { refused(db, [&] { Statement(db, "UPDATE t SET x = 'ours';").Run(); }); }},
        {"a transaction", true,
         [&](BDD_Connexion& db) {
             refused(db, [&] {
                 Transaction tx(db);
                 Statement(db, "UPDATE t SET x = 'ours';").Run();
                 tx.Commit();
             });
         }},
        {"a compaction", true, [](BDD_Connexion& db) { db.Vacuum(); }},
        {"a fold of the log", true, [](BDD_Connexion& db) { db.Checkpoint(); }},
        {"the switch to the log's mode", false,
         [&](BDD_Connexion& db) {
             db.UseWriteAheadLog();
             refused(db, [&] { Statement(db, "UPDATE t SET x = 'ours';").Run(); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string path = dir.file("p.oms");
        {
            BDD_Connexion db(path, BDD_Connexion::Mode::CreateNew);
            db.ExecuteScript("CREATE TABLE t (x TEXT);");
            // Enough pages, most of them free, for a compaction to be worth it.
            Transaction tx(db);
            for (int i = 0; i < 400; ++i)
                Statement(db, "INSERT INTO t VALUES (?1);").Bind(1, std::string(900, 'a' + i % 26)).Run();
            tx.Commit();
            Statement(db, "DELETE FROM t WHERE rowid > 3;").Run();
            db.Close();
        }
        std::mutex m;
        std::condition_variable changed;
        bool otherHolds = false, oursWaits = false, oursDone = false;
        LockWait wait{[] { return true; }, [&](bool waiting) {
                          if (!waiting)
                              return;
                          std::lock_guard<std::mutex> lock(m);
                          oursWaits = true;
                          changed.notify_all();
                      }};
        BDD_Connexion db(path, BDD_Connexion::Mode::Existing, nullptr, wait);
        if (c.logFirst) {
            db.UseWriteAheadLog();
            Statement(db, "UPDATE t SET x = 'first' WHERE rowid = 1;").Run();
            ASSERT_EQ(db.journalMode(), BDD_Connexion::JournalMode::WriteAheadLog);
        }
        // The other program: takes the lock, deletes a row, and commits once our write waits.
        std::thread other([&] {
            sqlite3* h = nullptr;
            sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(h, "BEGIN IMMEDIATE; DELETE FROM t WHERE rowid = 2;", nullptr, nullptr, nullptr);
            std::unique_lock<std::mutex> lock(m);
            otherHolds = true;
            changed.notify_all();
            changed.wait(lock, [&] { return oursWaits || oursDone; });
            lock.unlock();
            EXPECT_EQ(sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(h);
        });
        {
            std::unique_lock<std::mutex> lock(m);
            changed.wait(lock, [&] { return otherHolds; });
        }
        c.write(db);
        {
            std::lock_guard<std::mutex> lock(m);
            oursDone = true;   // a write that did not wait lets the other program go on
            changed.notify_all();
        }
        other.join();
        EXPECT_TRUE(oursWaits) << "the write did not wait for the other program";
        EXPECT_TRUE(db.WrittenElsewhere());
        EXPECT_TRUE(db.NoticeWriteElsewhere());
    }
}

TEST(Connexion, ALockAtTheFirstWriteKeepsTheFileOffTheLogForThatWriteOnly)
{
    // The switch to the log's mode comes with the first write; another program's lock
    // refuses it then (the engine does not wait to switch): the next write switches.
    test::TempDir dir;
    const std::string path = dir.file("p.oms");
    {
        BDD_Connexion db(path, BDD_Connexion::Mode::CreateNew);
        db.ExecuteScript("CREATE TABLE t (x TEXT);");
        db.Close();
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    // The other program lets go as soon as our write waits.
    LockWait wait{[] { return true; }, [&](bool waiting) {
                      if (waiting)
                          sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
                  }};
    BDD_Connexion db(path, BDD_Connexion::Mode::Existing, nullptr, wait);
    db.UseWriteAheadLog();
    Statement(db, "INSERT INTO t VALUES ('first');").Run();
    EXPECT_EQ(db.journalMode(), BDD_Connexion::JournalMode::Rollback);
    sqlite3_close(other);
    Statement(db, "INSERT INTO t VALUES ('second');").Run();
    EXPECT_EQ(db.journalMode(), BDD_Connexion::JournalMode::WriteAheadLog);
    EXPECT_FALSE(db.WrittenElsewhere());
}
