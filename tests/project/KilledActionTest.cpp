// A program killed in the middle of a long action: at the next opening the project comes
// back as it was before the action or after it, never in between. A child process opens a
// saved project, makes the edits that lead up to the action, then makes the action and is
// ended at a chosen change of the disk; the test then opens the file as the next start
// would and compares the layer model with the two states the child reported.

#include "CountingVfs.h"
#include "ModelHarness.h"
#include "tests/fixtures/TempDir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace ombrelix::test {
namespace {

namespace fs = std::filesystem;

constexpr int kKilled = 42;       // the child ended at the chosen change
constexpr int kNotOpened = 43;    // the child could not open the project
constexpr int kMostKillPoints = 60;

struct Action {
    const char* name;
    std::function<void(ModelHarness&)> before;  // the edits made before the action
    std::function<void(ModelHarness&)> action;
};

// Layer 1 holds a mask on every frame, layer 2 one on every other frame, layer 3 none.
void SavedProject(const std::string& path, bool rollbackJournal)
{
    {
        ModelHarness h;
        h.Create(path);
        h.AddLayer(1, 0);
        h.AddLayer(2, 1);
        h.AddLayer(3, 2);
        for (int f = 0; f < kFrames; ++f) {
            const float s = static_cast<float>(f % 7);
            h.DrawMask(1, f, {2 + s, 2, 30 + s, 3, 28, 20 + s, 4, 18, 3, 10});
            if (f % 2 == 0)
                h.DrawMask(2, f, {10, 10 + s, 40, 12, 35 + s, 40, 12, 38});
        }
        ASSERT_TRUE(h.project->Commit(ProjectSettings{}));
    }
    if (rollbackJournal) {
        // A folder where the log's index would go keeps the project on the rollback
        // journal, as a file system the log cannot be used on does.
        ASSERT_TRUE(Exec(path, "PRAGMA journal_mode = DELETE;"));
        ASSERT_EQ(::mkdir((path + "-shm").c_str(), 0700), 0);
    }
}

struct ChildReport {
    bool finished = false;  // the action returned
    long long changes = 0;  // changes of the disk it made
    std::string before, after;
};

std::string ReadAll(int fd)
{
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buf, static_cast<std::size_t>(n));
    }
}

// Runs the action in a child on the project at path, ending it at change `endAt` of the
// action (0: never).
ChildReport RunInChild(const std::string& path, const Action& a, long long endAt)
{
    ChildReport report;
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return report;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::alarm(120);
        CountingVfs disk;
        ModelHarness h;
        if (h.Open(path) < 1)
            ::_exit(kNotOpened);
        a.before(h);
        const std::string before = h.Snapshot();
        disk.EndProcessAtChange(endAt, kKilled);
        a.action(h);
        const std::string text = std::to_string(disk.Changes()) + '\n' + before + '\0' + h.Snapshot();
        const bool told = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(told ? 0 : 1);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        ADD_FAILURE() << "no child";
        return report;
    }
    const std::string text = ReadAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != kKilled)) {
        ADD_FAILURE() << "the child ended otherwise: status " << status;
        return report;
    }
    if (WEXITSTATUS(status) == kKilled)
        return report;
    const std::size_t line = text.find('\n');
    const std::size_t split = text.find('\0');
    if (line == std::string::npos || split == std::string::npos || split < line) {
        ADD_FAILURE() << "the child's report is cut short";
        return report;
    }
    report.finished = true;
    report.changes = std::stoll(text.substr(0, line));
    report.before = text.substr(line + 1, split - line - 1);
    report.after = text.substr(split + 1);
    return report;
}

// The changes to end the child at: every one for a short action, a spread over a long one,
// the first and last ones always included.
std::set<long long> KillPoints(long long changes)
{
    std::set<long long> points;
    for (long long k = 1; k <= changes; k += std::max(1LL, changes / kMostKillPoints))
        points.insert(k);
    if (changes > 0)
        points.insert(changes);
    return points;
}

class KilledAction : public ::testing::TestWithParam<bool> {};

TEST_P(KilledAction, ComesBackBeforeOrAfterTheActionNeverBetween)
{
    const bool rollbackJournal = GetParam();
    TempDir dir;
    const std::string saved = dir.file("saved.oms");
    SavedProject(saved, rollbackJournal);
    if (HasFatalFailure())
        return;

    auto nothing = [](ModelHarness&) {};
    auto renameLayer2 = [](ModelHarness& h) { h.model->SetLayerName(2, true, "renamed before"); };
    auto deleteLayer1 = [](ModelHarness& h) { h.model->DeleteLayer(1, true); };
    // The canvas's paste: one undo step and one batch, a new mask and its polygon per frame.
    auto paste = [](ModelHarness& h) {
        h.project->NewUndoStep();
        JournalBatch batch(h.project.get());
        for (int f = 0; f < kFrames; ++f) {
            h.model->AddKeyMask(3, f, h.Polygon(3, {5, 5, 25, 6, 20, 30, 6, 28}), true);
            h.model->CommitMaskEdit(3, f, f != 0, f != kFrames - 1);
        }
    };
    // Layer 2's key on frame 2 between two spans.
    auto spansAroundFrame2 = [](ModelHarness& h) {
        h.project->NewUndoStep();
        h.model->Interpolate(2, 1, 0, 2, true);
        h.project->NewUndoStep();
        h.model->Interpolate(2, 3, 2, 4, true);
    };
    const Action actions[] = {
        {"a layer deleted", renameLayer2, deleteLayer1},
        {"a bulk undo", deleteLayer1, [](ModelHarness& h) { h.project->Undo(); }},
        {"a bulk redo",
         [&](ModelHarness& h) {
             deleteLayer1(h);
             h.project->Undo();
         },
         [](ModelHarness& h) { h.project->Redo(); }},
        {"masks pasted on every frame", nothing, paste},
        {"masks pasted, then a layer deleted", paste, deleteLayer1},
        {"masks deleted over a range of frames", nothing,
         [](ModelHarness& h) {
             h.project->NewUndoStep();
             h.model->DeleteMasks(1, 10, 50);
         }},
        {"a layer added above the others", nothing, [](ModelHarness& h) { h.AddLayer(4, 0); }},
        {"a key between two spans moved", spansAroundFrame2, [](ModelHarness& h) { h.MoveMask(2, 2, 3, 1); }},
        {"a key between two spans deleted", spansAroundFrame2,
         [](ModelHarness& h) {
             h.project->NewUndoStep();
             h.model->DeleteMask(2, 2, true, false, false);
         }},
        {"an in-between mask made a key", spansAroundFrame2,
         [](ModelHarness& h) {
             h.project->NewUndoStep();
             h.model->MakeKeyMask(2, 1);
         }},
    };

    int run = 0;
    for (const Action& a : actions) {
        SCOPED_TRACE(a.name);
        const std::string whole = dir.file("whole-" + std::to_string(run++) + ".oms");
        fs::copy(saved, whole);
        if (rollbackJournal)
            fs::create_directory(whole + "-shm");
        const ChildReport full = RunInChild(whole, a, 0);
        ASSERT_TRUE(full.finished);
        ASSERT_NE(full.before, full.after) << "the action changed nothing";
        ASSERT_GT(full.changes, 0);
        for (const long long k : KillPoints(full.changes)) {
            SCOPED_TRACE("ended at change " + std::to_string(k) + " of " + std::to_string(full.changes));
            const std::string path = dir.file("killed-" + std::to_string(run++) + ".oms");
            fs::copy(saved, path);
            if (rollbackJournal)
                fs::create_directory(path + "-shm");
            const ChildReport killed = RunInChild(path, a, k);
            if (killed.finished)
                continue;  // the action took fewer changes this time: it returned whole
            ModelHarness next;
            ASSERT_GE(next.Open(path), 1);
            const std::string found = next.Snapshot();
            EXPECT_TRUE(found == full.before || found == full.after) << "a state between:\n" << found;
            EXPECT_TRUE(next.prompter.messages.empty()) << next.prompter.messages.front();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(JournalModes, KilledAction, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("RollbackJournal") : std::string("WriteAheadLog");
                         });

}
}
