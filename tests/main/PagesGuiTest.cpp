/*
 * Exercises the bundled resources, the HTML page dialogs and their link routing, the message
 * catalogs and the update runner inside a running toolkit application. The helpers swap
 * process-wide hooks for one scope: ErrorCounter takes over the log target to count error records,
 * LauncherRecorder replaces the web launcher so addresses are recorded instead of opened, and
 * FreshTranslations installs an empty translations object between cases. The update tests answer
 * from a LoopbackServer, held answers included. PumpUntil runs queued toolkit events so that
 * results posted by the runner's worker reach the test thread.
 */
#include "platform/DesktopLauncher.h"
#include "main/HtmlDialog.h"
#include "resources/Resources.h"
#include "main/Translations.h"
#include "main/UpdateRunner.h"
#include "resources/ResourceCatalog.h"
#include "LoopbackServer.h"
#include "tests/fixtures/TempDir.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/log.h>
#include <wx/sound.h>
#include <wx/translation.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace ombrelix;
namespace fs = std::filesystem;

namespace {

// Counts log messages of error level while alive (the toolkit reports failures there).
class ErrorCounter : public wxLog {
public:
    // Becomes the active log target and keeps the one it replaced; the destructor puts it back, so
    // counters must end in reverse order of creation.
    ErrorCounter() : previous_(wxLog::SetActiveTarget(this)) {}
    ~ErrorCounter() override { wxLog::SetActiveTarget(previous_); }
    int errors = 0;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Error level and anything more severe counts; lower levels are only printed.
        if (level <= wxLOG_Error)
            ++errors;
        std::fprintf(stderr, "log: %s\n", msg.utf8_str().data());
    }

private:
    wxLog* previous_;
};

// Reads the toolkit's list of file-system handlers.
struct HandlerCount : wxFileSystem {
    // m_Handlers is a protected static of wxFileSystem; deriving from it is what gives this helper
    // access.
    static std::size_t Get() { return m_Handlers.GetCount(); }
};

// Records what would have gone to the desktop.
struct LauncherRecorder {
    std::vector<wxString> opened;
    WebLauncher previous;
    LauncherRecorder()
    {
        // SetWebLauncher hands back the launcher it replaces, kept for the destructor. The lambda
        // returns true so callers see every launch succeed.
        previous = SetWebLauncher([this](const wxString& a) {
            opened.push_back(a);
            return true;
        });
    }
    ~LauncherRecorder() { SetWebLauncher(previous); }
};

}

TEST(Resources, BundleRegistersOnceAndEveryImageLoads)
{
    ErrorCounter log;
    // Comparing handler counts around two registrations shows the bundle adds at most one handler
    // and a repeat adds none.
    const std::size_t before = HandlerCount::Get();
    ASSERT_TRUE(InitXmlResource());
    const std::size_t after = HandlerCount::Get();
    EXPECT_LE(after, before + 1);
    ASSERT_TRUE(InitXmlResource());  // a second registration changes nothing
    EXPECT_EQ(HandlerCount::Get(), after);
    EXPECT_EQ(log.errors, 0);

    for (const std::string& name : resources::BundleImageNames()) {
        const wxBitmap bmp = LoadBundleBitmap(name);
        ASSERT_TRUE(bmp.IsOk()) << name;
        EXPECT_GT(bmp.GetWidth(), 0) << name;
    }
    // Beyond loading at all, two known images must keep their exact sizes.
    EXPECT_EQ(LoadBundleBitmap("bitmapButtonPlay").GetWidth(), 24);
    EXPECT_EQ(LoadBundleBitmap("bitmapOpenVideo").GetHeight(), 16);
    EXPECT_EQ(log.errors, 0);
}

TEST(Resources, CursorsIconsStripAndTexts)
{
    for (const std::string& name : resources::CursorNames())
        EXPECT_TRUE(LoadToolCursor(name).IsOk()) << name;

    // Expected sizes, matched by index to the order of StripBitmapNames.
    const wxSize strip[] = {{9, 7}, {7, 1}, {5, 1}, {3, 1}};
    for (int i = 0; i < 4; ++i) {
        const wxBitmap b = LoadStripBitmap(resources::StripBitmapNames()[i]);
        ASSERT_TRUE(b.IsOk());
        EXPECT_EQ(b.GetSize(), strip[i]);
    }
    // A name outside that list gives a bitmap that is not OK rather than an error.
    EXPECT_FALSE(LoadStripBitmap("WXBITMAP_STRIP_CURSOR5").IsOk());

    const wxIconBundle icons = LoadApplicationIcons();
    // Exactly five icons, one at each of the sizes checked below.
    ASSERT_EQ(icons.GetIconCount(), 5u);
    for (int s : {16, 24, 32, 48, 64})
        EXPECT_EQ(icons.GetIconOfExactSize(s).GetWidth(), s) << s;

    // The toolkit's WAVE reader is strict: the embedded sound must pass it.
    {
        ErrorCounter log;
        wxSound sound;
        EXPECT_TRUE(CreateCompletionSound(sound));
        EXPECT_TRUE(sound.IsOk());
        EXPECT_EQ(log.errors, 0);
    }

    EXPECT_TRUE(LoadTextResource("IDR_HELP").Contains("Shortcuts"));
    EXPECT_TRUE(LoadTextResource("IDR_SQL_STRUCTURE").Contains("CREATE"));
    // An unknown text resource gives an empty string.
    EXPECT_TRUE(LoadTextResource("IDR_NONE").empty());
}

TEST(HtmlPages, DialogsAreBuiltAndShownWithTheirSizes)
{
    ASSERT_TRUE(InitXmlResource());
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Ombrelix", wxDefaultPosition, wxSize(900, 700));
    frame->Show();
    // Each id must build a dialog with this title, this size and a page containing the given text.
    const struct {
        int id;
        const char* title;
        wxSize shown;
        const char* text;
    } cases[] = {
        {5014, "About Ombrelix", {240, 350}, "Ombrelix 1.12.1"},
        {139, "Cite Ombrelix", {490, 500}, "@techreport"},
        {148, "Ombrelix versions", {490, 500}, "1.12.1"},
        {149, "Your feedback", {240, 280}, "feedback@"},
        {140, "Help", {490, 500}, "Smart scissors with the mouse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<HTMLDialog> d = BuildPageDialog(frame, c.id);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->GetTitle(), c.title);
        EXPECT_EQ(d->GetName(), "dialog");
        EXPECT_EQ(d->GetSize(), c.shown);
        EXPECT_EQ(d->GetParent(), frame);
        HtmlWindow* html = d->GetHtmlWindow();
        ASSERT_TRUE(html);
        EXPECT_EQ(html->GetName(), "htmlWindow");
        EXPECT_TRUE(html->ToText().Contains(c.text));
        auto* ok = wxDynamicCast(d->FindWindow(wxID_OK), wxButton);
        ASSERT_TRUE(ok);
        EXPECT_EQ(ok->GetName(), "button");
        EXPECT_EQ(d->GetDefaultItem(), ok);
    }
    // 141 is one of the menu link ids used further down, and it builds no page dialog.
    EXPECT_FALSE(BuildPageDialog(frame, 141));
    frame->Destroy();
}

TEST(HtmlPages, LinksRouteToTheDesktopOrStayInTheView)
{
    test::TempDir dir("ombrelix-pages");
    const std::string local = dir.file("other.html");
    std::ofstream(local) << "<html><body>Second page</body></html>";

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "links");
    HTMLDialog dialog(frame, "Links", wxSize(300, 200));
    HtmlWindow* html = dialog.GetHtmlWindow();

    // desktop true means the link must go to the launcher unchanged; false means the view keeps
    // it.
    const struct {
        std::string href;
        bool desktop;
    } cases[] = {
        {"http://127.0.0.1:9/page", true},
        {"https://127.0.0.1:9/page", true},
        {"mailto:someone@example.org?subject=Hello%20there", true},
        {"HTTP://127.0.0.1:9/page", false},  // prefixes are case-sensitive
        {"Mailto:someone@example.org", false},
        {"file://" + local, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.href);
        LauncherRecorder rec;
        // The first page is set again for every case, so a launcher link is shown not to navigate
        // the view.
        html->SetPage("<html><body>First page</body></html>");
        html->OnLinkClicked(wxHtmlLinkInfo(c.href));
        if (c.desktop) {
            ASSERT_EQ(rec.opened.size(), 1u);
            EXPECT_EQ(rec.opened[0], c.href);  // handed over unchanged
            EXPECT_TRUE(html->ToText().Contains("First page"));  // the view keeps its page
        } else {
            EXPECT_TRUE(rec.opened.empty());
        }
    }
    // The local link was loaded by the view itself.
    {
        LauncherRecorder rec;
        // A fresh recorder here; the file link loads into the view and nothing is recorded.
        html->OnLinkClicked(wxHtmlLinkInfo("file://" + local));
        EXPECT_TRUE(html->ToText().Contains("Second page"));
    }
    frame->Destroy();
}

TEST(HtmlPages, MenuLinksOpenTheirAddressesOnly)
{
    LauncherRecorder rec;
    // Each of these ids has an https address, and opening it reaches the launcher once.
    for (int id : {141, 142, 144, 145, 146, 147}) {
        EXPECT_TRUE(MenuLinkAddress(id).StartsWith("https://")) << id;
        EXPECT_TRUE(OpenMenuLink(id));
    }
    EXPECT_EQ(rec.opened.size(), 6u);
    // Ids without an address return false and add nothing to the recorder.
    for (int id : {143, 148, 0})
        EXPECT_FALSE(OpenMenuLink(id)) << id;
    EXPECT_EQ(rec.opened.size(), 6u);
}

namespace {

// Message ids of the English catalog (the source texts), read from its .po file.
std::vector<std::string> EnglishIds()
{
    // Reads only single-line msgid entries. The header's empty msgid is the 8-character line
    // `msgid ""`, below the minimum of 9, so it is skipped.
    std::ifstream in(std::string(OMBRELIX_TEST_PO_DIR) + "/en.po");
    std::vector<std::string> ids;
    std::string line;
    const std::string head = "msgid \"";
    while (std::getline(in, line)) {
        if (line.compare(0, head.size(), head) != 0 || line.size() < head.size() + 2 || line.back() != '"')
            continue;
        {
            const std::string s = line.substr(head.size(), line.size() - head.size() - 1);
            std::string out;
            for (std::size_t i = 0; i < s.size(); ++i) {
                // Backslash escapes: n and t become newline and tab, and any other escaped
                // character stays as itself, so an escaped quote gives a quote.
                if (s[i] == '\\' && i + 1 < s.size()) {
                    const char n = s[++i];
                    out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
                } else {
                    out += s[i];
                }
            }
            ids.push_back(out);
        }
    }
    return ids;
}

// Replaces the global translations object, so catalogs loaded by an earlier case cannot answer in
// the next.
void FreshTranslations() { wxTranslations::Set(new wxTranslations); }

wxString Tr(const char* english) { return wxGetTranslation(wxString::FromUTF8(english)); }

}

TEST(Catalogs, LanguagesAreLoadedFromTheProgramFolders)
{
    const std::vector<wxString> dirs{OMBRELIX_TEST_LOCALE_DIR};
    const struct {
        int language;
        const char* file;
        const char* edit;
        const char* latest;
    } cases[] = {
        {wxLANGUAGE_FRENCH, "&Fichier", "&Édition", "Vous utilisez la dernière version d'Ombrelix"},
        {wxLANGUAGE_ITALIAN, "&File", "&Modifica", "Stai usando l'ultima versione di Ombrelix"},
        {wxLANGUAGE_ENGLISH, "&File", "&Edit", "You are using the last version of Ombrelix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        FreshTranslations();
        EXPECT_TRUE(LoadMessageCatalogs(c.language, dirs));
        EXPECT_EQ(Tr("&File"), wxString::FromUTF8(c.file));
        EXPECT_EQ(Tr("&Edit"), wxString::FromUTF8(c.edit));
        // The update message goes through the same catalogs, so it follows the language too.
        EXPECT_EQ(UpdateResultMessage(update::kNotNewer), wxString::FromUTF8(c.latest));
    }
    const wxArrayString langs = AvailableCatalogLanguages(dirs);
    // Exactly three catalog languages are found in the program's locale folder.
    EXPECT_EQ(langs.size(), 3u);
    FreshTranslations();
}

TEST(Catalogs, WorkingDirectoryIsNeverSearched)
{
    // A French catalog in every usual place under the working directory...
    test::TempDir cwd("ombrelix-cwd");
    // The real French catalog is copied, so that any search of the working directory would find a
    // working file.
    const fs::path mo = fs::path(OMBRELIX_TEST_LOCALE_DIR) / "fr" / "LC_MESSAGES" / "ombrelix.mo";
    for (const char* sub : {"fr/LC_MESSAGES", "Languages/fr/LC_MESSAGES", "locale/fr/LC_MESSAGES", "fr"}) {
        fs::create_directories(cwd.path() / sub);
        fs::copy_file(mo, cwd.path() / sub / "ombrelix.mo");
    }
    test::TempDir empty("ombrelix-nocat");
    const wxString saved = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(cwd.path().string()));
    FreshTranslations();
    {
        wxLogNull quiet;
        // Both directory lists point at an empty folder, so loading fails. The English text below
        // then shows that the working directory was not searched either. wxLogNull silences the
        // toolkit's complaints.
        EXPECT_FALSE(LoadMessageCatalogs(wxLANGUAGE_FRENCH, {wxString(empty.path().string())},
                                         {wxString(empty.path().string())}));
    }
    EXPECT_EQ(Tr("&File"), "&File");  // ...and none of them is used
    wxSetWorkingDirectory(saved);
    FreshTranslations();
}

TEST(Catalogs, FrenchAndItalianTranslateEveryText)
{
    const std::vector<std::string> ids = EnglishIds();
    ASSERT_GT(ids.size(), 50u);
    for (int language : {wxLANGUAGE_FRENCH, wxLANGUAGE_ITALIAN}) {
        FreshTranslations();
        ASSERT_TRUE(LoadMessageCatalogs(language, {OMBRELIX_TEST_LOCALE_DIR}));
        for (const std::string& id : ids) {
            const wxString* t = wxTranslations::Get()->GetTranslatedString(wxString::FromUTF8(id));
            ASSERT_TRUE(t) << language << " lacks \"" << id << "\"";
            // Accelerators after the tab stay as they are (the toolkit reads them in English).
            const auto tab = id.find('\t');
            if (tab != std::string::npos) {
                EXPECT_TRUE(t->EndsWith(wxString::FromUTF8(id.substr(tab)))) << id;
            }
            // Placeholders survive.
            EXPECT_EQ(id.find("%s") != std::string::npos, t->Contains("%s")) << id;
        }
    }
    FreshTranslations();
}

TEST(Catalogs, UndeterminedLanguageFollowsTheUserOrStaysEnglish)
{
    // The user's languages come from the usual environment variables: set them all.
    const char* vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Each value is kept with a presence flag, so that variables unset at the start are unset
    // again afterwards rather than left empty.
    std::vector<std::pair<std::string, bool>> saved;
    for (const char* v : vars) {
        const char* value = std::getenv(v);
        saved.emplace_back(value ? value : "", value != nullptr);
    }
    const struct {
        const char* env;
        const char* edit;
    } cases[] = {{"it_IT.UTF-8", "&Modifica"}, {"de_DE.UTF-8", "&Edit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        for (const char* v : vars)
            ::setenv(v, c.env, 1);
        FreshTranslations();
        wxLogNull quiet;
        // The undetermined language is taken from the environment: Italian has a catalog and is
        // used; German has none, and the texts stay English.
        LoadMessageCatalogs(wxLANGUAGE_UNKNOWN, {OMBRELIX_TEST_LOCALE_DIR});
        EXPECT_EQ(Tr("&Edit"), wxString::FromUTF8(c.edit));
    }
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i].second)
            ::setenv(vars[i], saved[i].first.c_str(), 1);
        else
            ::unsetenv(vars[i]);
    }
    FreshTranslations();
}

namespace {

// Runs the toolkit's queued calls until `done` or a few seconds pass.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // done is tested once more after the loop, so a result that lands in the last sleep still
    // counts.
    return done();
}

// Plays the application's side of an update check. last is the stored version number;
// lastAtQuestion records it at the moment of asking, to show what was stored before the question
// came.
struct UpdateProbe {
    std::string last;
    int result = -1;
    int asked = 0;
    std::string lastAtQuestion;
    wxString question;
    bool answer = false;

    UpdateHooks Hooks()
    {
        UpdateHooks h;
        h.getLastVersionProposed = [this] { return last; };
        h.setLastVersionProposed = [this](const std::string& v) { last = v; };
        h.askYesNo = [this](const wxString& q) {
            ++asked;
            question = q;
            lastAtQuestion = last;
            return answer;
        };
        h.finished = [this](int r) { result = r; };
        return h;
    }
};

}

TEST(UpdateRunner, ResultsComeBackToTheGuiThread)
{
    test::LoopbackServer server;
    server.Set("/v113", 200, "1.13.0");
    server.Set("/v200", 200, "2.0.0");
    test::LoopbackServer::Answer slow;
    slow.body = "1.13.0";
    slow.held = true;
    server.Set("/slow", slow);

    FreshTranslations();
    LauncherRecorder rec;
    UpdateRunner runner(nullptr);
    UpdateProbe p;

    // Newer, declined: remembered before the question.
    ASSERT_TRUE(runner.Start(server.Url("/v113"), p.Hooks()));
    // The result arrives only through queued events, so the test pumps until finished has set it.
    ASSERT_TRUE(PumpUntil([&] { return p.result >= 0; }));
    EXPECT_EQ(p.result, update::kDeclined);
    EXPECT_EQ(p.asked, 1);
    EXPECT_EQ(p.lastAtQuestion, "1.13.0");
    EXPECT_TRUE(p.question.Contains("(1.13.0)"));

    // The same number is not offered again.
    p.result = -1;
    ASSERT_TRUE(runner.Start(server.Url("/v113"), p.Hooks()));
    ASSERT_TRUE(PumpUntil([&] { return p.result >= 0; }));
    EXPECT_EQ(p.result, update::kNotNewer);
    EXPECT_EQ(p.asked, 1);
    EXPECT_TRUE(rec.opened.empty());

    // A newer one, accepted: the download page opens.
    p.result = -1;
    p.answer = true;
    ASSERT_TRUE(runner.Start(server.Url("/v200"), p.Hooks()));
    ASSERT_TRUE(PumpUntil([&] { return p.result >= 0; }));
    EXPECT_EQ(p.result, update::kAccepted);
    ASSERT_EQ(rec.opened.size(), 1u);
    EXPECT_EQ(rec.opened[0], update::kDownloadPage);

    // No address: no request, and the result (said as such, not as a failed connection)
    // still arrives through the queue.
    p.result = -1;
    const int requests = server.Requests();
    ASSERT_TRUE(runner.Start("", p.Hooks()));
    // Even with no address the result is not delivered inside Start; it waits in the queue.
    EXPECT_EQ(p.result, -1);
    ASSERT_TRUE(PumpUntil([&] { return p.result >= 0; }));
    EXPECT_EQ(p.result, update::kNoAddress);
    EXPECT_EQ(server.Requests(), requests);
    const wxString noAddress = UpdateResultMessage(p.result);
    EXPECT_TRUE(noAddress.Contains("OMBRELIX_UPDATE_URL")) << noAddress;
    EXPECT_TRUE(noAddress.Contains("updateAddress")) << noAddress;
    EXPECT_FALSE(noAddress.Contains("connection")) << noAddress;

    // A server that does not answer never holds the GUI thread: Start has returned while
    // the request is still held, and the time-out's result comes through the queue.
    p.result = -1;
    update::FetchOptions quick;
    quick.timeoutMs = 400;
    const int before = server.Requests();
    ASSERT_TRUE(runner.Start(server.Url("/slow"), p.Hooks(), quick));
    // This ensures the held request has reached the server before Holding is checked.
    ASSERT_TRUE(server.WaitForRequests(before + 1));
    EXPECT_EQ(server.Holding(), 1);
    EXPECT_EQ(p.result, -1);
    // A second Start is refused while the first check is still running.
    EXPECT_FALSE(runner.Start(server.Url("/v113"), p.Hooks()));  // one check at a time
    ASSERT_TRUE(PumpUntil([&] { return p.result >= 0; }));
    EXPECT_EQ(p.result, update::kNoAnswer);
    EXPECT_EQ(server.Holding(), 1);  // it was the time-out, not an answer
    // Lets the held request finish, so the server's worker can end promptly when the server goes.
    server.Release();
}

TEST(UpdateRunner, DestroyedWhileFetchingReportsNothing)
{
    test::LoopbackServer server;
    test::LoopbackServer::Answer slow;
    slow.body = "1.13.0";
    slow.held = true;
    server.Set("/slow", slow);
    UpdateProbe p;
    update::FetchOptions patient;  // no time-out within the test's life: only going ends it
    // Thirty minutes, far beyond the test's run, so only destroying the runner can end the fetch.
    patient.timeoutMs = 30 * 60 * 1000;
    {
        UpdateRunner runner(nullptr);
        ASSERT_TRUE(runner.Start(server.Url("/slow"), p.Hooks(), patient));
        ASSERT_TRUE(server.WaitForRequests(1));  // the fetch is under way
    }
    // The runner went without waiting for the answer, which the server still holds, and
    // nothing reaches the queue.
    EXPECT_EQ(server.Holding(), 1);
    // Anything the runner had posted would be handled here; result staying -1 shows nothing was.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(p.result, -1);
    server.Release();
}
