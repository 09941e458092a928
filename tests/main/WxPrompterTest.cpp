// The toolkit's dialogs of the prompter: a message or a question asked while the busy
// notice is up must not be hidden under it (the notice stays above every window, so the
// user would wait forever on a dialog they cannot see).

#include "tests/main/WindowTestSupport.h"

#include <functional>

#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/frame.h>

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

}

TEST(WxPrompterWindow, ADialogIsNeverUnderTheBusyNotice)
{
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    owner->Show();
    Pump();
    WxPrompter prompter(owner);
    const wxString notice = "Saving project as...";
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
    owner->Destroy();
    Pump();
}
