// The session refusing a project file cut short beside the log that holds its work: the
// file is held while the user is told to keep the two together, and let go of afterwards.

#include "SessionSupport.h"
#include "tests/project/ModelHarness.h"

#include <filesystem>

#include "project/Database.h"

using namespace ombrelix;
using namespace ombrelix::test;
namespace fs = std::filesystem;

TEST(SessionCutShortFile, IsHeldWhileItsRefusalIsToldAndLetGoOfOnceToldOrAtTheNextOpening)
{
    // Another program (SQLite's shell) that opens and closes a file folds its log into it
    // and deletes the log, unless a program keeps the file open. While the user reads that
    // the log holds the work, the program does. Once the refusal is told, or, where a
    // refusal was never told, once the next project opens, nothing of the program holds
    // the file any more: the other program's open and close then takes the log.
    SessionMedia& media = SessionMedia::Get();
    SessionHarness h;
    // A project of the session's video that opens, to open after a refusal.
    const std::string sound = h.dir.file("sound.qvo");
    ASSERT_TRUE(h.session->CreateProjectFromMedia(2, media.video));
    h.prompter.files = {sound};
    ASSERT_TRUE(h.session->SaveAs());
    h.session->CloseProject();

    const struct Case {
        const char* label;
        bool toldBySession;  // else refused by a project alone, then another project opened
    } cases[] = {
        {"refused and told by the session", true},
        {"refused where it was never told, then another project opened", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A project whose log grew it, cut by a third: its end is only in its log. It
        // names the session's video, so that nothing but its damage stops its opening.
        const std::string path = h.dir.file("cut" + std::to_string(n++) + ".qvo");
        ProjectOfManyMasks(path);
        ASSERT_TRUE(Exec(path, "UPDATE VIDEO SET fullName = '" + media.video + "';"));
        ASSERT_TRUE(Exec(path, "UPDATE VO SET description = printf('%.20000c', 'd') WHERE id = 1;", true));
        const auto pageSize = static_cast<std::uintmax_t>(PageSize(path));
        fs::resize_file(path, fs::file_size(path) / pageSize * 2 / 3 * pageSize);
        const std::string log = FileBytes(path + "-wal");
        // The file itself is never read here: closing a descriptor of it would let go of
        // this process's locks on it.
        const auto logStays = [&](const char* when) {
            AnotherProcessCanWrite(path, "SELECT count(*) FROM sqlite_master;");
            ASSERT_TRUE(fs::exists(path + "-wal")) << "the other program deleted the log " << when;
            EXPECT_TRUE(FileBytes(path + "-wal") == log) << "the log changed " << when;
        };

        h.prompter.shown.clear();
        if (c.toldBySession) {
            bool toldHeld = false;
            h.prompter.onMessage = [&](const std::string&) {
                logStays("while the refusal is told");
                toldHeld = true;
            };
            EXPECT_FALSE(h.session->OpenProject(path));
            h.prompter.onMessage = nullptr;
            EXPECT_TRUE(toldHeld);
            ASSERT_EQ(h.prompter.Messages().size(), 1u);
            EXPECT_NE(h.prompter.Messages()[0].find("This project file is cut short, but its log"), std::string::npos)
                << h.prompter.Messages()[0];
        } else {
            ModelHarness alone;
            int loaded = -1;
            try {
                loaded = alone.Open(path);
            } catch (const BDD_MyException::Erreur&) {
            }
            EXPECT_EQ(loaded, -1);
            alone.project.reset();
            logStays("once the project that refused it is gone");
            ASSERT_TRUE(h.session->OpenProject(sound)) << testing::PrintToString(h.prompter.Messages());
        }
        EXPECT_FALSE(h.session->GetProject() && h.session->projectPath == path);
        AnotherProcessCanWrite(path, "SELECT count(*) FROM sqlite_master;");
        EXPECT_FALSE(fs::exists(path + "-wal")) << "the file is still held";
        h.session->CloseProject();
    }
}
