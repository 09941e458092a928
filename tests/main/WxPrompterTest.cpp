// The toolkit's dialogs of the prompter: a message, a question or a file selector asked
// while the busy notice is up must not be hidden under it (the notice stays above every
// window, so the user would wait forever on a dialog they cannot see), and a message or a
// question fits the screen (this program runs on a small one) with all its text.

#include "tests/main/WindowTestSupport.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>

#include "main/WxPrompter.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

bool HoldsLabel(wxWindow* window, const wxString& text)
{
    if (auto* control = dynamic_cast<wxControl*>(window); control && control->GetLabel().Contains(text))
        return true;
    for (wxWindow* child : window->GetChildren())
        if (HoldsLabel(child, text))
            return true;
    return false;
}

// Whether a shown window other than the dialogs and `owner` carries that text.
bool NoticeShown(const wxString& text, wxWindow* owner)
{
    for (wxWindow* w : wxTopLevelWindows)
        if (w != owner && w->IsShown() && !dynamic_cast<wxDialog*>(w) && HoldsLabel(w, text))
            return true;
    return false;
}

// Stands in for the user at every modal dialog: notes what was about to show and whether
// the busy notice was up at that moment, and answers Cancel without showing the dialog,
// so that no dialog is ever left waiting for a user.
class DialogWatch : public wxModalDialogHook {
public:
    DialogWatch(const wxString& notice_, wxWindow* owner_) : notice(notice_), owner(owner_) { Register(); }
    ~DialogWatch() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        fileDialog = dynamic_cast<wxFileDialog*>(dialog) != nullptr;
        ++dialogs;
        noticeOverIt = NoticeShown(notice, owner);
        return wxID_CANCEL;
    }

    wxString notice;
    wxWindow* owner;
    int dialogs = 0;
    bool fileDialog = false;
    bool noticeOverIt = false;
};

// A text without its spaces and line breaks: what breaking it into lines leaves as it was.
std::string Visible(const wxString& text)
{
    wxString kept;
    for (wxUniChar c : text)
        if (c != ' ' && c != '\n')
            kept += c;
    return kept.utf8_string();
}

// The static texts of a window and its children, in order.
void StaticTexts(wxWindow* window, std::vector<wxStaticText*>& texts)
{
    if (auto* text = dynamic_cast<wxStaticText*>(window))
        texts.push_back(text);
    for (wxWindow* child : window->GetChildren())
        StaticTexts(child, texts);
}

wxFrame* ShownWindow()
{
    auto* window = new wxFrame(nullptr, wxID_ANY, "owner");
    window->Show();
    Pump();
    return window;
}

// A shown window that owns the prompter's dialogs and its busy notice.
class WxPrompterWindow : public testing::Test {
protected:
    void TearDown() override
    {
        prompter.Busy(std::string());
        owner->Destroy();
        Pump();
    }

    wxFrame* owner = ShownWindow();
    WxPrompter prompter{owner};
    const wxString notice = "Saving project as...";
};

}

TEST_F(WxPrompterWindow, ADialogIsNeverUnderTheBusyNotice)
{
    struct Case {
        const char* label;
        std::function<void()> ask;
    };
    std::string text;
    const Case cases[] = {
        {"message", [&] { prompter.Message("The disk is full"); }},
        {"question", [&] { prompter.Question("Save it elsewhere?", "Confirmation", false); }},
        {"question with Cancel", [&] { prompter.Question("Save it elsewhere?", "Confirmation", true); }},
        {"text entry", [&] { prompter.EnterText("Name", "Layer name", text); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.Busy(notice.utf8_string());
        Pump();
        ASSERT_TRUE(NoticeShown(notice, owner));
        bool dialogSeen = false, noticeOverIt = true;
        std::function<void()> look = [&] {
            wxDialog* dialog = ModalDialog();
            if (!dialog) {
                wxTheApp->CallAfter(look);
                return;
            }
            dialogSeen = true;
            noticeOverIt = NoticeShown(notice, owner);
            dialog->EndModal(wxID_CANCEL);
        };
        wxTheApp->CallAfter(look);
        c.ask();
        EXPECT_TRUE(dialogSeen);
        EXPECT_FALSE(noticeOverIt);
        prompter.Busy(std::string());
    }
}

TEST_F(WxPrompterWindow, AFileSelectorIsNeverUnderTheBusyNotice)
{
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        prompter.Busy(notice.utf8_string());
        Pump();
        ASSERT_TRUE(NoticeShown(notice, owner));
        DialogWatch watch(notice, owner);
        std::string path = "/tmp/project.qvo";
        EXPECT_FALSE(prompter.ChooseFile("Save project as", "Projects (*.qvo)|*.qvo", save, path));
        EXPECT_EQ(watch.dialogs, 1);
        EXPECT_TRUE(watch.fileDialog);
        EXPECT_FALSE(watch.noticeOverIt);
        prompter.Busy(std::string());
    }
}

TEST_F(WxPrompterWindow, AMessageOrAQuestionFitsTheScreenWithAllItsText)
{
    // Italian makes the longest lines of the three languages; a path has no space to
    // break at.
    const std::string notice =
        "Un altro programma ha modificato il file di progetto mentre era aperto.\nNon vi viene più scritto nulla, "
        "per non sovrascrivere ciò che l'altro programma ha fatto. Il tuo lavoro resta nella finestra: salvalo per "
        "conservarlo, in un altro file.";
    const std::string path = "/home/utente/Documenti/" + std::string(150, 'W') + "/progetto.qvo";
    const std::string question = "Il file di progetto " + path +
                                 " è stato modificato da un altro programma mentre era aperto: il tuo lavoro non vi "
                                 "è salvato.\nVuoi salvare il progetto in un altro file?";
    struct Case {
        const char* label;
        std::string text;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"message", notice, [&] { prompter.Message(notice); }},
        {"question", question, [&] { prompter.Question(question, "Conferma", false); }},
        {"question with Cancel and own labels", notice + "\n\n" + question,
         [&] { prompter.Question(notice + "\n\n" + question, "Conferma", true, "Salva altrove", "Non salvare"); }},
    };
    const wxRect screen = wxDisplay(owner).GetClientArea();
    ASSERT_LE(screen.GetWidth(), 1100) << "this test needs a small screen";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bool seen = false;
        std::function<void()> look = [&] {
            wxDialog* dialog = ModalDialog();
            if (!dialog) {
                wxTheApp->CallAfter(look);
                return;
            }
            seen = true;
            const wxRect box = dialog->GetScreenRect();
            EXPECT_TRUE(screen.Contains(box)) << "the box at " << box.x << "," << box.y << " is " << box.width
                                              << " x " << box.height;
            // Each line is whole inside the box, and the lines hold the whole text.
            std::vector<wxStaticText*> texts;
            StaticTexts(dialog, texts);
            wxString shown;
            const wxRect inside(dialog->GetClientSize());
            for (wxStaticText* text : texts) {
                EXPECT_TRUE(inside.Contains(text->GetRect())) << text->GetLabel().utf8_string();
                EXPECT_LE(text->GetBestSize().GetWidth(), text->GetSize().GetWidth()) << text->GetLabel().utf8_string();
                shown += text->GetLabel() + "\n";
            }
            EXPECT_EQ(Visible(shown), Visible(wxString::FromUTF8(c.text)));
            dialog->EndModal(wxID_CANCEL);
        };
        wxTheApp->CallAfter(look);
        c.ask();
        EXPECT_TRUE(seen);
    }
}
