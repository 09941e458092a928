// What the main window does when it idles: the settings the panels show are kept in the
// project file, and edits whose records another program's lock kept out of the file are
// waited for (see EditorSession::AwaitHeldRecords).
#include "main/EditorSession.h"
#include "main/MyFrame.h"
#include "main/WxPrompter.h"

void MyFrame::OnIdle(wxIdleEvent& event)
{
    if (session) {
        session->KeepSettings();
        // Not during a load, under a dialog, nor while a panel holds the mouse (a drag
        // under way): the wait lets only its own notice take clicks.
        if (!loadingProject && !wxWindow::GetCapture() && !WxPrompter::ModalDialogUp())
            session->AwaitHeldRecords();
    }
    event.Skip();
}
