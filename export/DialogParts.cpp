#include "export/DialogParts.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "export/WholeNumberField.h"

namespace ombrelix {

WholeNumberField* AddNumberField(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int max, int value)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    auto* field = new WholeNumberField(parent, label, 1, std::max(max, 1), value);
    grid->Add(field, 0, wxEXPAND);
    return field;
}

wxString FieldNotes(std::initializer_list<const WholeNumberField*> fields)
{
    wxString text;
    for (const WholeNumberField* field : fields) {
        const wxString note = field->Note();
        if (!note.empty())
            text += (text.empty() ? "" : "\n") + note;
    }
    return text;
}

WholeNumberField* PutBackWrongFields(std::initializer_list<WholeNumberField*> fields)
{
    WholeNumberField* first = nullptr;
    for (WholeNumberField* field : fields) {
        if (!field->IsWrong())
            continue;
        field->PutBack();
        if (!first)
            first = field;
    }
    return first;
}

void AddOkCancel(wxDialog* dialog, wxSizer* sizer)
{
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(dialog, wxID_OK, _("OK"));
    // Enter in a field is a click on OK, with what OK refuses refused alike.
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, _("Cancel")));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);
}

wxStaticText* AddMessageLine(wxDialog* dialog, wxSizer* sizer, const wxColour& colour)
{
    auto* line = new wxStaticText(dialog, wxID_ANY, wxEmptyString);
    line->SetForegroundColour(colour);
    sizer->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    line->Hide();
    return line;
}

void ShowMessageLine(wxDialog* dialog, wxStaticText* line, const wxString& text)
{
    // Wrapped to the width the rest of the dialog takes, so the message never widens it.
    const int width = dialog->GetClientSize().x - 20;
    line->SetLabel(text);
    if (!text.empty() && width > 0)
        line->Wrap(width);
    line->Show(!text.empty());
    dialog->Layout();
    dialog->GetSizer()->SetSizeHints(dialog);
    // Grown below the bottom of the screen (a low screen, several notes), the dialog moves
    // up so that what it says can be read.
    const int index = wxDisplay::GetFromWindow(dialog);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    const wxRect shown = dialog->GetRect();
    if (shown.GetBottom() > area.GetBottom())
        dialog->Move(shown.x, std::max(area.y, shown.y - (shown.GetBottom() - area.GetBottom())));
}

void ShowOnceSettled(wxDialog* dialog, bool& due, std::function<void()> show)
{
    if (due)
        return;
    due = true;
    dialog->CallAfter([&due, show = std::move(show)] {
        due = false;
        show();
    });
}

}
