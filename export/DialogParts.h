#pragma once
// Pieces both export dialogs are built from.

#include <functional>
#include <initializer_list>

#include <wx/string.h>

class wxColour;
class wxDialog;
class wxFlexGridSizer;
class wxSizer;
class wxStaticText;
class wxWindow;

namespace ombrelix {

class WholeNumberField;

// A label and a field of the whole numbers 1 .. max in a two-column grid.
WholeNumberField* AddNumberField(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int max, int value);
// The notes of the fields that do not hold what their texts ask, one a line, in order.
wxString FieldNotes(std::initializer_list<const WholeNumberField*> fields);
// What OK does first: every field whose text it does not take shows the value it kept
// (its note stays). Returns the first of them, or null when every field takes its text.
WholeNumberField* PutBackWrongFields(std::initializer_list<WholeNumberField*> fields);
// The OK and Cancel buttons, centred under the rest; OK is the default button.
void AddOkCancel(wxDialog* dialog, wxSizer* sizer);
// A line of the dialog's messages, under its buttons: the dialog grows and shrinks below
// them, so nothing moves under the pointer. Hidden while it has nothing to say.
wxStaticText* AddMessageLine(wxDialog* dialog, wxSizer* sizer, const wxColour& colour);
// Shows `text` on the line (an empty text hides it) and fits the dialog to what it shows,
// kept above the bottom of the screen.
void ShowMessageLine(wxDialog* dialog, wxStaticText* line, const wxString& text);
// Runs `show` once the events under way are handled (a size field followed by the other,
// a text typed over a selection that passes through an empty one), however many times it
// is asked meanwhile: `due` says a call is waiting.
void ShowOnceSettled(wxDialog* dialog, bool& due, std::function<void()> show);

}
