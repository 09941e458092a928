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

// What the child saw: whether the project opened, the media geometry the model took, the
// masks of layer 1 and the messages shown.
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
        for (const std::string& m : prompter.Messages())
            text << m << "\x1f";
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
};

}  // namespace

TEST_F(HostileProjectTest, EachFileOpensOrIsRefusedWithItsMessage)
{
    const std::string base = SavedProject();
    const std::string refusedRecovery =
        "The unsaved changes left in this project could not be applied.\nThe project was not opened and its file was "
        "left as it was";
    const std::string corrupted =
        "This project is corrupted or it was created by an old Ombrelix version.\nIt cannot be opened";
    struct Case {
        const char* label;
        std::string sql;
        bool opens;
        int keys, interpolated;                  // masks of layer 1 once open
        std::vector<std::string> messages;
    };
    const Case cases[] = {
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
        {"declared frame size 65537", "UPDATE VIDEO SET width = 65537;", false, 0, 0, {corrupted, "Problem when opening the project file"}},
        {"declared frame count 100,000,000",
         "UPDATE VIDEO SET nbFrames = 100000000;" + VopRow(50, 3, "1,1,9,1,9,9", "0", "0"), true, 1, 0, {kSkipped}},
        {"declared frame count 100,000,001", "UPDATE VIDEO SET nbFrames = 100000001;", false, 0, 0,
         {corrupted, "Problem when opening the project file"}},
        // An old-style file (no effects column, version 1.7.0) whose journal holds an
        // effects row and a span that ends before it starts: the journal is applied,
        // the crafted row skipped.
        {"old file with effects and a crafted span in its journal",
         "ALTER TABLE VO DROP COLUMN effects; UPDATE MISC SET value = '1.7.0' WHERE key = 'version';" +
             JournalRow(1, 0, 0, 0, "") + JournalRow(2, 0, 0, 0, "") + JournalRow(3, 16, 0, 0, "") +
             JournalRow(4, 16, 0, 0, "5|0|12|3|0||") + JournalRow(5, 6, INT_MAX, 5, "") + JournalRow(6, 6, INT_MAX, 5, ""),
         true, 1, 0, {"Some records of the project file were not valid and were skipped"}},
        // A journal the file refuses to take: the project is not opened, the journal
        // stays in the file for a later try.
        {"journal that cannot be applied",
         "CREATE TRIGGER keep_caption BEFORE UPDATE OF caption ON VO BEGIN SELECT RAISE(ABORT, 'refused'); END;" +
             JournalRow(1, 0, 0, 0, "") + JournalRow(2, 0, 0, 0, "") + JournalRow(3, 7, 0, 0, "Layer 1") +
             JournalRow(4, 7, 0, 0, "renamed"),
         false, 0, 0, {refusedRecovery}},
    };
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
        EXPECT_EQ(o.messages, c.messages);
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
