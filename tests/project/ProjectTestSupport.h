#pragma once
// Helpers shared by the project tests: a prompter that records what it is asked, a
// command sink that records what the replay sends, direct reads of a file, changes to its
// pages that damage it, and its log taken apart and put back together.

#include "project/FrameCommand.h"
#include "project/Project.h"
#include "project/Prompter.h"
#include "tests/fixtures/SqliteShell.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace ombrelix::test {

class RecordingPrompter : public Prompter {
public:
    void Message(const std::string& text, const std::string&) override
    {
        messages.push_back(text);
        if (onMessage)
            onMessage(text);
    }
    Answer Question(const std::string& text, const std::string&, bool, const std::string&, const std::string&) override
    {
        questions.push_back(text);
        if (answers.empty())
            return Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override { return false; }
    bool EnterText(const std::string&, const std::string&, std::string&) override { return false; }
    void Busy(const std::string& text) override { busy = text; }
    void Progress(int percent) override { progress.push_back({busy, percent}); }
    // A wait the user may stop: each notice shown (and taken down, as an empty text) is
    // noted; `keepWaiting`, when set, answers for the user as the wait goes on.
    void Waiting(const std::string& text) override { waits.push_back(text); }
    bool KeepWaiting() override { return keepWaiting ? keepWaiting() : true; }
    bool WaitsCanBeStopped() const override { return static_cast<bool>(keepWaiting); }
    std::vector<std::string> waits;
    std::function<bool()> keepWaiting;

    // Called with each message while it is shown, when set: what lies on the disk then is
    // what the user sees beside it.
    std::function<void(const std::string& text)> onMessage;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<Answer> answers;
    std::string busy;  // the notice up, empty when none
    struct Shown {
        std::string notice;
        int percent;
    };
    std::vector<Shown> progress;  // each step of the notice's bar, with the notice it was in
};

struct SentCommand {
    int code;
    FrameCommandData data;
};

class RecordingSink : public FrameCommandSink {
public:
    void DispatchCommand(int code, FrameCommandData& data) override { sent.push_back({code, data}); }
    std::vector<int> Codes() const
    {
        std::vector<int> c;
        for (const auto& s : sent)
            c.push_back(s.code);
        return c;
    }
    std::vector<SentCommand> sent;
};

// The whole file's bytes.
inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A file as it lies on the disk: bytes and time of the last change (in nanoseconds), or
// its absence.
struct OnDisk {
    bool exists = false;
    std::string bytes;
    long long modified = 0;

    static OnDisk Of(const std::string& path)
    {
        OnDisk d;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return d;
        d.exists = true;
        d.bytes = FileBytes(path);
        d.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
        return d;
    }
    bool operator==(const OnDisk& o) const
    {
        return exists == o.exists && bytes == o.bytes && modified == o.modified;
    }
};

// Runs one query on its own connection and returns the first column of every row as
// text ("NULL" for null).
inline std::vector<std::string> Query(const std::string& path, const std::string& sql)
{
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Pages of a file, found through the engine's page listing and the file format; pages
// are counted from 1.

inline int PageSize(const std::string& path)
{
    return std::stoi(Query(path, "PRAGMA page_size;").at(0));
}

// The first page the query names.
inline int PageFrom(const std::string& path, const std::string& sql)
{
    const std::vector<std::string> found = Query(path, sql);
    return found.empty() ? 0 : std::stoi(found.at(0));
}

// The n-th leaf page of a table or an index (0 = the first in the file).
inline int LeafOf(const std::string& path, const std::string& name, int n = 0)
{
    return PageFrom(path, "SELECT pageno FROM dbstat WHERE name = '" + name +
                              "' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET " + std::to_string(n) + ";");
}

inline std::string ReadPage(const std::string& path, int page)
{
    const int size = PageSize(path);
    std::ifstream f(path, std::ios::binary);
    f.seekg(static_cast<std::streamoff>(page - 1) * size);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    f.read(&bytes[0], size);
    return bytes;
}

inline void WritePage(const std::string& path, int page, const std::string& bytes)
{
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(page - 1) * static_cast<std::streamoff>(bytes.size()));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites a page of the file with bytes that are no page.
inline void DamagePage(const std::string& path, int page)
{
    WritePage(path, page, std::string(static_cast<std::size_t>(PageSize(path)), '\xA5'));
}

inline unsigned BigEndian(const std::string& bytes, std::size_t at, int n)
{
    unsigned v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

inline void PutBigEndian(std::string& bytes, std::size_t at, int n, unsigned v)
{
    for (int i = n - 1; i >= 0; --i, v >>= 8)
        bytes[at + i] = static_cast<char>(v & 0xFF);
}

// Reads an SQLite variable-length integer at `at`, moving `at` past it.
inline long long Varint(const std::string& bytes, std::size_t& at)
{
    long long v = 0;
    for (int i = 0; i < 9; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[at++]);
        if (i == 8)
            return (v << 8) | b;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return v;
}

// Changes the row number the first entry of an index names: the index and its table no
// longer agree, while every page stays well formed. False when the index has no page.
inline bool ChangeRowOfFirstEntry(const std::string& path, const std::string& index)
{
    const int leaf = LeafOf(path, index);
    if (leaf < 2)
        return false;
    std::string page = ReadPage(path, leaf);
    std::size_t at = BigEndian(page, 8, 2);  // the first cell
    const long long payload = Varint(page, at);
    const std::size_t last = at + static_cast<std::size_t>(payload) - 1;  // the row number ends the record
    page[last] = static_cast<char>(page[last] ^ 0x40);
    WritePage(path, leaf, page);
    return true;
}

// A log split into its header and its frames (each with its 24-byte header), put back
// together with the checksums the engine would have written unless told to keep them.
struct Log {
    std::string header;
    std::vector<std::string> frames;
    bool keepChecksums = false;

    static Log Of(const std::string& bytes)
    {
        Log log;
        log.header = bytes.substr(0, 32);
        const std::size_t frame = 24 + BigEndian(log.header, 8, 4);
        for (std::size_t at = 32; at + frame <= bytes.size(); at += frame)
            log.frames.push_back(bytes.substr(at, frame));
        return log;
    }

    std::size_t FirstFrameOf(unsigned page) const
    {
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (BigEndian(frames[i], 0, 4) == page)
                return i;
        ADD_FAILURE() << "no copy of page " << page;
        return frames.size();
    }

    std::string Bytes() const
    {
        if (keepChecksums) {
            std::string out = header;
            for (const std::string& f : frames)
                out += f;
            return out;
        }
        const bool bigEndian = (BigEndian(header, 0, 4) & 1) != 0;
        std::uint32_t s0 = 0, s1 = 0;
        auto sum = [&](const std::string& bytes, std::size_t from, std::size_t n) {
            for (std::size_t at = from; at < from + n; at += 8) {
                std::uint32_t x[2];
                for (int k = 0; k < 2; ++k) {
                    const std::size_t w = at + 4 * static_cast<std::size_t>(k);
                    x[k] = bigEndian ? BigEndian(bytes, w, 4)
                                     : (BigEndian(bytes, w, 4) >> 24) | ((BigEndian(bytes, w, 4) >> 8) & 0xFF00) |
                                           ((BigEndian(bytes, w, 4) << 8) & 0xFF0000) | (BigEndian(bytes, w, 4) << 24);
                }
                s0 += x[0] + s1;
                s1 += x[1] + s0;
            }
        };
        std::string out = header;
        sum(out, 0, 24);
        PutBigEndian(out, 24, 4, s0);
        PutBigEndian(out, 28, 4, s1);
        for (std::string f : frames) {
            sum(f, 0, 8);
            sum(f, 24, f.size() - 24);
            PutBigEndian(f, 16, 4, s0);
            PutBigEndian(f, 20, 4, s1);
            out += f;
        }
        return out;
    }
};

// Runs statements on the file with plain SQLite calls (to build old or damaged files).
// With `leaveTheLog`, in the write-ahead log's mode, the log left unfolded beside the
// file as a program that stopped leaves it.
inline bool Exec(const std::string& path, const std::string& sql, bool leaveTheLog = false)
{
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    if (opened && leaveTheLog)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const std::string script = leaveTheLog ? "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;" + sql : sql;
    const bool ok = opened && sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Runs a script through the project's own connection: rows crafted this way are the
// program's own writes, not another program's (which the project stops writing after).
inline bool ExecOwn(Project& project, const std::string& sql)
{
    try {
        project.Connection()->ExecuteScript(sql);
        return true;
    } catch (const BDD_MyException::Erreur&) {
        return false;
    }
}

// Whether another process can change the file now, without waiting for its locks:
// SQLite's own shell runs `sql` on it (by default, a settings row written back as it is).
// Connections of this process share their locks, so only another process sees what this
// one holds. In the log's mode, where readers do not keep writers out, leaving that mode
// is what a reader's lock refuses.
inline bool AnotherProcessCanWrite(const std::string& path,
                                   const std::string& sql = "UPDATE MISC SET value = value WHERE key = 'version';")
{
    const std::string script = "PRAGMA busy_timeout = 0; " + sql;
    const char* argv[] = {"sqlite3", "-init", "/dev/null", "-batch", "-bail", path.c_str(), script.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int rc = posix_spawnp(&child, "sqlite3", &quiet, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (rc != 0) {
        ADD_FAILURE() << "SQLite's shell (sqlite3) could not be started";
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `work` in a child process and tells whether it finished and answered true. A
// child that waits for good (an open of a pipe no program writes to, a wait for a lock
// that a stop does not end) is ended by an alarm, so that such a wait fails the test
// instead of stopping the suite.
inline bool FinishesInAChild(const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        ::_exit(work() ? 0 : 1);
    }
    if (child < 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "the child waited for good";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another program (SQLite's shell) holding the file in a transaction of its own from
// construction until Release (or destruction): `begin` takes the lock (an exclusive one
// by default, which keeps readers out in the rollback journal's mode).
class AnotherProgramsLock {
public:
    explicit AnotherProgramsLock(const std::string& path, const std::string& begin = "BEGIN EXCLUSIVE;")
    {
        ShellPipes shell;
        if (!StartShell(path, shell))
            return;
        child_ = shell.child;
        toShell_ = shell.toShell;
        fromShell_ = shell.fromShell;
        // The shell answers once the lock is taken.
        Say("PRAGMA busy_timeout = 0; " + begin + " SELECT count(*) FROM sqlite_master; SELECT 'held';\n");
        const std::string heard = HearUntil(fromShell_, "held");
        held_ = heard.find("held\n") != std::string::npos && heard.find("Error") == std::string::npos;
        if (!held_)
            ADD_FAILURE() << "the shell did not take the lock: " << heard;
    }
    ~AnotherProgramsLock() { Release(); }
    AnotherProgramsLock(const AnotherProgramsLock&) = delete;
    AnotherProgramsLock& operator=(const AnotherProgramsLock&) = delete;

    bool Held() const { return held_; }
    // Ends the transaction without writing, and waits until the shell is gone (and with
    // it every lock it held).
    void Release()
    {
        if (!child_)
            return;
        Say("ROLLBACK;\n.quit\n");
        ::close(toShell_);
        ::close(fromShell_);
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = 0;
        held_ = false;
    }

private:
    void Say(const std::string& text)
    {
        if (::write(toShell_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "the shell did not take its input";
    }
    pid_t child_ = 0;
    int toShell_ = -1;
    int fromShell_ = -1;
    bool held_ = false;
};

}
