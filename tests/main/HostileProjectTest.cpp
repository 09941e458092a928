// Project files made hostile with plain SQLite calls, opened by the session as a user
// would open them: each one opens (what cannot be trusted skipped, with its message) or
// is refused with its message and left byte for byte as it was; none hangs, none ends
// the program. Every file is opened in a child process, so a hang or an abort is seen
// as such.

#include "SessionSupport.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <sstream>

#include "model/VOManager.h"
#include "tests/project/ProjectTestSupport.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

constexpr int kMediaWidth = 160;
constexpr int kMediaHeight = 120;
constexpr const char* kSkipped = "Some masks or layers of the project file were not valid and were skipped";

// A vertex text of n points on an ellipse inside the 160 x 120 frame.
std::string Ring(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        out += (i ? "," : "") + std::to_string(static_cast<int>(80 + 70 * std::cos(a))) + "," +
               std::to_string(static_cast<int>(60 + 50 * std::sin(a)));
    }
    return out;
}

// A vertex text of n points scattered over the frame, each far from the one before, so
// that simplifying the polygon keeps them all.
std::string Scatter(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + std::to_string(4 + (i * 97) % 151) + "," + std::to_string(4 + (i * 61 + (i * i) % 7) % 111);
    return out;
}

std::string VopRow(int frame, int count, const std::string& vertices, const char* left, const char* right)
{
    return "INSERT INTO VOP (timeCode, id_VO, depth, vertexCount, vertices, leftKeyFrame, rightKeyFrame) VALUES (" +
           std::to_string(frame) + ", 1, 0, " + std::to_string(count) + ", '" + vertices + "', '" + left + "', '" +
           right + "');";
}

std::string JournalRow(int id, int type, int integerField, int integerField2, const std::string& text)
{
    return "INSERT INTO HISTORY (id, type, vo, frame, textField, integerField, integerField2, blobField, charField, "
           "linkedRecord) VALUES (" + std::to_string(id) + ", " + std::to_string(type) + ", 1, 2, '" + text + "', " +
           std::to_string(integerField) + ", " + std::to_string(integerField2) + ", '', '1', 0);";
}

// A journal record left by a stopped program: its undo and redo rows (ids id and id + 1)
// alike.
std::string Record(int id, int type, int vo, int frame, long long integerField, long long integerField2,
                   const std::string& blob)
{
    std::string rows;
    for (int row = id; row <= id + 1; ++row)
        rows += "INSERT INTO HISTORY (id, type, vo, frame, textField, integerField, integerField2, blobField, "
                "charField, linkedRecord) VALUES (" + std::to_string(row) + ", " + std::to_string(type) + ", " +
                std::to_string(vo) + ", " + std::to_string(frame) + ", 'renamed', " + std::to_string(integerField) +
                ", " + std::to_string(integerField2) + ", '" + blob + "', '1', 0);";
    return rows;
}

// The separator pair that opens a journal, then one record.
std::string Journal(int type, int vo, int frame, long long integerField, long long integerField2,
                    const std::string& blob)
{
    return Record(1, 0, 0, 0, 0, 0, "") + Record(3, type, vo, frame, integerField, integerField2, blob);
}

// What the child saw: whether the project opened, the media geometry the model took, the
// masks of layer 1 and the messages shown (questions marked "? ").
struct Outcome {
    bool opened = false;
    int frames = 0, width = 0, height = 0, keys = 0, interpolated = 0;
    std::vector<std::string> messages;
    std::string failure;   // set when the child hung or ended abnormally
};

// Opens the project in a child process with a fresh session; waits for it at most
// `seconds` (the "does not hang" bound) and kills it after that.
Outcome OpenInChild(const std::string& path, const std::string& tempProject, int seconds)
{
    Outcome out;
    int fds[2];
    if (::pipe(fds) != 0) {
        out.failure = "no pipe";
        return out;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        TestPrompter prompter;
        prompter.answers = {Prompter::Answer::Yes};  // edits left in the journal are taken
        RecordingView view;
        std::ostringstream text;
        {
            EditorSession session(prompter, tempProject);
            session.SetView(&view);
            const bool opened = session.OpenProject(path);
            text << opened << "\n";
            const VOManager* model = session.GetModel();
            text << (model ? model->GetFrameCount() : 0) << " " << (model ? model->GetWidth() : 0) << " "
                 << (model ? model->GetHeight() : 0) << "\n";
            int keys = 0, interpolated = 0;
            if (const VO* layer = model ? model->FindLayer(1) : nullptr) {
                for (int f = layer->masks.Next(-1); f >= 0; f = layer->masks.Next(f))
                    (layer->masks.Get(f)->interpolated ? interpolated : keys) += 1;
            }
            text << keys << " " << interpolated << "\n";
        }
        for (const TestPrompter::Shown& shown : prompter.shown)
            text << (shown.kind == "question" ? "? " : "") << shown.text << "\x1f";
        const std::string s = text.str();
        const bool written = ::write(fds[1], s.data(), s.size()) == static_cast<ssize_t>(s.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    bool hung = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, seconds * 1000) <= 0) {
            hung = true;
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (hung)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (hung) {
        out.failure = "did not finish within " + std::to_string(seconds) + " s";
        return out;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out.failure = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                          : "exited with " + std::to_string(WEXITSTATUS(status));
        return out;
    }
    std::istringstream in(text);
    int opened = 0;
    in >> opened >> out.frames >> out.width >> out.height >> out.keys >> out.interpolated;
    out.opened = opened != 0;
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rest.erase(0, rest.find_first_not_of('\n'));
    std::size_t pos = 0;
    while (pos < rest.size()) {
        const std::size_t end = rest.find('\x1f', pos);
        out.messages.push_back(rest.substr(pos, end - pos));
        pos = end == std::string::npos ? rest.size() : end + 1;
    }
    return out;
}

const std::string kCorrupted =
    "This project is corrupted or it was created by an old Ombrelix version.\nIt cannot be opened";
const std::string kForeign =
    "This file holds tables, indexes, triggers or views that a project file does not have.\nIt cannot be opened";
// A refused file is told once: this, then why (%s stands for the file's path).
const std::string kRefused = "Problem when opening the project file\n%s\n\n";
const std::string kDamaged = "This project file is damaged.\nIt cannot be opened";
const std::string kSkippedRecords = "Some records of the project file were not valid and were skipped";

struct Case {
    const char* label;
    std::string sql;                         // what makes the saved project hostile
    bool opens;
    int keys, interpolated;                  // masks of layer 1 once open
    std::vector<std::string> messages;
};

class HostileProjectTest : public ::testing::Test {
protected:
    SessionMedia& media = SessionMedia::Get();
    SessionHarness h;

    // A saved project of the clip: one layer with a key mask on frame 3.
    std::string SavedProject()
    {
        const std::string path = h.dir.file("base.qvo");
        if (Exists(path))
            return path;
        EXPECT_TRUE(h.session->CreateProjectFromMedia(2, media.video));
        h.DrawMask(1, 3, 20, 20);
        h.prompter.files = {path};
        EXPECT_TRUE(h.session->SaveAs());
        h.session->CloseProject();
        return path;
    }

    // Opens a hostile copy of the saved project per case and checks what happened.
    void Check(const std::vector<Case>& cases)
    {
        const std::string base = SavedProject();
        int index = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            const std::string path = h.dir.file("hostile" + std::to_string(index++) + ".qvo");
            std::filesystem::copy_file(base, path);
            ASSERT_TRUE(Exec(path, c.sql));
            const std::string before = FileBytes(path);
            const Outcome o = OpenInChild(path, h.dir.file("child.tmp.qvo"), 120);
            ASSERT_EQ(o.failure, "");
            EXPECT_EQ(o.opened, c.opens);
            std::vector<std::string> expected = c.messages;
            // A file that opens with a journal in it is asked about first.
            if (c.opens && c.sql.find("INSERT INTO HISTORY") != std::string::npos)
                expected.insert(expected.begin(),
                                "? \nDo you want to recover the project that was not saved properly?\n");
            for (std::string& m : expected)
                if (const std::size_t at = m.find("%s"); at != std::string::npos)
                    m.replace(at, 2, path);
            EXPECT_EQ(o.messages, expected);
            if (c.opens) {
                EXPECT_EQ(std::vector<int>({o.frames, o.width, o.height}),
                          std::vector<int>({SessionMedia::kFrames, kMediaWidth, kMediaHeight}));
                EXPECT_EQ(o.keys, c.keys);
                EXPECT_EQ(o.interpolated, c.interpolated);
            } else {
                EXPECT_TRUE(FileBytes(path) == before) << "the refused file changed";
            }
        }
    }
};

}  // namespace

TEST_F(HostileProjectTest, EachFileOpensOrIsRefusedWithItsMessage)
{
    // Two rows for the mask of frame 3 under the unique index: any change of layer 1's row
    // would then fail (its trigger rewrites the rows). The check of the whole file finds
    // the index at odds with its promise.
    const std::string duplicateMask =
        "DROP INDEX cle_VOP; INSERT INTO VOP SELECT * FROM VOP WHERE timeCode = 3;"
        "CREATE INDEX cle_VOP ON VOP(timeCode, id_VO);"
        "PRAGMA writable_schema = ON;"
        "UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX cle_VOP ON VOP(timeCode, id_VO)' WHERE name = 'cle_VOP';"
        "PRAGMA writable_schema = OFF;";
    Check({
        // A coordinate far outside the frame, then a large key: the far one is skipped.
        {"coordinate two billion", VopRow(5, 3, "10,10,2000000000,10,10,50", "1", "0") + VopRow(9, 600, Ring(600), "0", "1"),
         true, 2, 0, {kSkipped}},
        {"coordinates one frame around the frame", VopRow(5, 4, "-160,-120,320,-120,320,240,-160,240", "0", "0"),
         true, 2, 0, {}},
        {"a coordinate one pixel further", VopRow(5, 3, "-161,0,10,0,10,10", "0", "0") + VopRow(6, 3, "0,0,10,241,5,5", "0", "0"),
         true, 1, 0, {kSkipped}},
        {"as many vertices as the fill takes", VopRow(5, 9999, Ring(9999), "0", "0"), true, 2, 0, {}},
        {"one vertex more", VopRow(5, 10000, Ring(10000), "0", "0"), true, 1, 0, {kSkipped}},
        // One key collapsed to a point, the other as large as allowed, with a span.
        {"a key that is a point spans to a large key", VopRow(10, 1, "80,60", "1", "0") + VopRow(20, 9999, Scatter(9999), "0", "1"),
         true, 3, 9, {}},
        // The media's own size and length count, whatever the file declares.
        {"declared frame size 65536", "UPDATE VIDEO SET width = 65536, height = 65536;", true, 1, 0, {}},
        {"declared frame size 65537", "UPDATE VIDEO SET width = 65537;", false, 0, 0, {kRefused + kCorrupted}},
        {"declared frame count 100,000,000",
         "UPDATE VIDEO SET nbFrames = 100000000;" + VopRow(50, 3, "1,1,9,1,9,9", "0", "0"), true, 1, 0, {kSkipped}},
        {"declared frame count 100,000,001", "UPDATE VIDEO SET nbFrames = 100000001;", false, 0, 0,
         {kRefused + kCorrupted}},
        // An old-style file (no effects column, version 1.7.0) whose journal holds an
        // effects row and a span that ends before it starts: the journal is applied,
        // the crafted row skipped.
        {"old file with effects and a crafted span in its journal",
         "ALTER TABLE VO DROP COLUMN effects; UPDATE MISC SET value = '1.7.0' WHERE key = 'version';" +
             JournalRow(1, 0, 0, 0, "") + JournalRow(2, 0, 0, 0, "") + JournalRow(3, 16, 0, 0, "") +
             JournalRow(4, 16, 0, 0, "5|0|12|3|0||") + JournalRow(5, 6, INT_MAX, 5, "") + JournalRow(6, 6, INT_MAX, 5, ""),
         true, 1, 0, {kSkippedRecords}},
        // Such a file with a journal that the file could not take: refused before the
        // journal is tried, both left as they are.
        {"duplicate masks under their unique index", duplicateMask, false, 0, 0, {kRefused + kDamaged}},
        {"duplicate masks under their unique index, with a journal", duplicateMask + Journal(7, 1, 0, 0, 0, ""),
         false, 0, 0, {kRefused + kDamaged}},
    });
}

TEST_F(HostileProjectTest, SchemaObjectsOfItsOwnAreRefusedBeforeAnythingRuns)
{
    Check({
        {"trigger erasing the masks at the first settings write",
         "CREATE TRIGGER wipe AFTER UPDATE ON MISC BEGIN DELETE FROM VOP; END;", false, 0, 0, {kRefused + kForeign}},
        {"trigger running a long query when the journal is emptied",
         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
         "INSERT INTO I_Frame (offset) SELECT x FROM n;"
         "CREATE TRIGGER slow AFTER DELETE ON HISTORY BEGIN SELECT count(*) FROM I_Frame a, I_Frame b, I_Frame c; END;" +
             Journal(7, 1, 0, 0, 0, ""),
         false, 0, 0, {kRefused + kForeign}},
        {"trigger refusing the journal",
         "CREATE TRIGGER keep_caption BEFORE UPDATE OF caption ON VO BEGIN SELECT RAISE(ABORT, 'refused'); END;" +
             Journal(7, 1, 0, 0, 0, ""),
         false, 0, 0, {kRefused + kForeign}},
        {"view", "CREATE VIEW everything AS SELECT * FROM VOP;", false, 0, 0, {kRefused + kForeign}},
    });
}

TEST_F(HostileProjectTest, CraftedJournalRowsLeftInTheFileAreSkippedOneByOne)
{
    // Each one is skipped with one message; the rest of the journal applies.
    Check({
        {"polygon far outside the frame", Journal(5, 1, 5, 3, 0, "0,0,100000,0,5,5"), true, 1, 0,
         {kSkippedRecords}},
        {"polygon beyond the fill limit", Journal(5, 1, 5, 10000, 0, Ring(10000)), true, 1, 0,
         {kSkippedRecords}},
        {"polygon that is no vertex text", Journal(5, 1, 5, 3, 0, "1,2); DELETE FROM VOP;--"), true, 1, 0,
         {kSkippedRecords}},
        {"mask outside the media", Journal(5, 1, 5000, 3, 0, "10,10,50,10,30,40"), true, 1, 0,
         {kSkippedRecords}},
        {"mask deleted outside the media", Journal(4, 1, -3, 0, 0, ""), true, 1, 0, {kSkippedRecords}},
        {"span whose first frame is its last", Journal(6, 1, 3, 3, 3, ""), true, 1, 0, {kSkippedRecords}},
        {"span outside the media", Journal(6, 1, 3, 3, 600, ""), true, 1, 0, {kSkippedRecords}},
        {"thumbnail that is no thumbnail", Journal(10, 1, 0, 0, 0, "not a picture"), true, 1, 0,
         {kSkippedRecords}},
        {"rename of a layer that does not exist", Journal(7, 99, 0, 0, 0, ""), true, 1, 0, {}},
        {"depth swap with a layer that does not exist", Journal(15, 1, 77, 0, 1, ""), true, 1, 0, {}},
        // Rows of the older program carry part of a memory address; they apply as any.
        {"masks created and deleted with address bits",
         Record(1, 0, 0, 0, 0, 0, "") + Record(3, 3, 1, 4, 1515870810, 0, "") +
             Record(5, 5, 1, 4, 3, 0, "10,10,50,10,30,40") + Record(7, 4, 1, 3, 4, 2147483647, ""),
         true, 1, 0, {}},
    });
}
