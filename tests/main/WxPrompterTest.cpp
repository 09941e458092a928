// The toolkit's dialogs of the prompter: a message, a question or a file selector asked
// while the busy notice is up must not be hidden under it (the notice stays above every
// window, so the user would wait forever on a dialog they cannot see).

#include "tests/main/WindowTestSupport.h"

#include <functional>

#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>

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
