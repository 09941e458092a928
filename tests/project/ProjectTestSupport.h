#pragma once
// Helpers shared by the project tests: a prompter that records what it is asked, a
// command sink that records what the replay sends, and direct reads of a file.

#include "project/FrameCommand.h"
#include "project/Project.h"
#include "project/Prompter.h"

#include <sqlite3.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ombrelix::test {

class RecordingPrompter : public Prompter {
public:
    void Message(const std::string& text, const std::string&) override { messages.push_back(text); }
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

// Overwrites page `page` (counted from 1) of the file with bytes that are no page.
inline void DamagePage(const std::string& path, int page)
{
    const int size = std::stoi(Query(path, "PRAGMA page_size;").at(0));
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(page - 1) * size);
    const std::string junk(static_cast<std::size_t>(size), '\xA5');
    f.write(junk.data(), size);
}

// Runs statements on the file with plain SQLite calls (to build old or damaged files).
inline bool Exec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    const bool ok = opened && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}
