// The export dialogs under a private X server: the choices they open with, the width and
// height that follow each other as the user types, and what OK accepts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "export/ExportDialog.h"
#include "export/ExportImageDialog.h"
#include "export/WholeNumberField.h"

using namespace ombrelix;

namespace {

void Pump()
{
    for (int i = 0; i < 10; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

ExportSettings Settings(int sourceKind, int previousKind, int w = 1920, int h = 1080, int frames = 50)
{
    ExportSettings s;
    s.sourceKind = sourceKind;
    s.exportKind = previousKind;
    s.renderMode = 1;
    s.sourceWidth = s.width = w;
    s.sourceHeight = s.height = h;
    s.SetFrameCount(frames);
    return s;
}

// Types text into a field as the keyboard would: select all, then the keys (an empty
// text: the selection deleted).
void Type(WholeNumberField* field, const char* text)
{
    field->SetFocus();
    Pump();
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    if (*text)
        sim.Text(text);
    else
        sim.Char(WXK_BACK);
    Pump();
}

// Pastes text into a field over all it holds, through the clipboard and Ctrl+V.
void Paste(WholeNumberField* field, const char* text)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    field->SetFocus();
    Pump();
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    sim.Char('v', wxMOD_CONTROL);
    Pump();
}

// Pumps until `done` holds (keys come back through the X server as they come), for a few
// seconds at the most.
void PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        Pump();
        wxMilliSleep(10);
    }
}

// Shows the dialog modally and lets `during` act on it from inside its modal loop; a
// dialog still open afterwards is cancelled. Returns how the dialog ended.
int RunModal(wxDialog& dialog, const std::function<void()>& during)
{
    dialog.CallAfter([&dialog, during] {
        during();
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    return dialog.ShowModal();
}

// The dialog's note line as read, empty while it is hidden, its wrapped lines joined.
wxString Notes(wxStaticText* line)
{
    wxString text = line->IsShown() ? line->GetLabel() : wxString();
    text.Replace("\n", " ");
    return text;
}

}  // namespace

TEST(ExportDialog, OpensWithTheChoicesTheMediaAllows)
{
    struct Case {
        int sourceKind, previousKind;
        int kind;
        bool videoOn, onlyMasksOn;
    } cases[] = {
        {2, EXPORTKIND_VIDEO, 0, true, false},
        {2, EXPORTKIND_IMAGES, 1, true, true},
        {3, EXPORTKIND_VIDEO, 1, false, true},
    };
    for (const Case& c : cases) {
        const ExportSettings s = Settings(c.sourceKind, c.previousKind);
        ExportDialog dialog(nullptr, "Export", wxDefaultPosition, s);
        dialog.SetChoices(s);
        const std::string label = "source " + std::to_string(c.sourceKind) + ", previous " +
                                  std::to_string(c.previousKind);
        EXPECT_EQ(dialog.exportAs->GetSelection(), c.kind) << label;
        EXPECT_EQ(dialog.exportAs->IsItemEnabled(0), c.videoOn) << label;
        EXPECT_EQ(dialog.rendering->GetSelection(), 1) << label;
        EXPECT_EQ(dialog.select->GetSelection(), 0) << label;
        EXPECT_EQ(dialog.select->IsItemEnabled(1), c.onlyMasksOn) << label;
        EXPECT_EQ(dialog.fromFrame->GetValue(), 1) << label;
        EXPECT_EQ(dialog.toFrame->GetValue(), 50) << label;
    }
}

TEST(ExportDialog, ChoosingVideoTakesEveryFrame)
{
    const ExportSettings s = Settings(2, EXPORTKIND_IMAGES);
    ExportDialog dialog(nullptr, "Export", wxDefaultPosition, s);
    dialog.SetChoices(s);
    dialog.select->SetSelection(1);
    dialog.exportAs->SetSelection(0);
    wxCommandEvent changed(wxEVT_RADIOBOX, dialog.exportAs->GetId());
    changed.SetEventObject(dialog.exportAs);
    changed.SetInt(0);
    dialog.exportAs->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(dialog.select->GetSelection(), 0);
    EXPECT_FALSE(dialog.select->IsItemEnabled(1));
}

TEST(ExportDialog, TypedWidthGivesTheHeightInProportion)
{
    const ExportSettings s = Settings(2, EXPORTKIND_VIDEO, 720, 576);
    ExportDialog dialog(nullptr, "Export", wxDefaultPosition, s);
    dialog.SetChoices(s);
    dialog.Show();
    Pump();
    Type(dialog.widthField, "100");
    EXPECT_EQ(dialog.widthField->GetValue(), 100);
    EXPECT_EQ(dialog.heightField->GetValue(), 80);  // (int)(100 / 1.25 + 0.5)
    Type(dialog.heightField, "288");
    EXPECT_EQ(dialog.widthField->GetValue(), 360);
}

TEST(ExportDialog, AVideoSizeThatIsNotEvenSaysWhatIsWrittenOnceTyped)
{
    const ExportSettings s = Settings(2, EXPORTKIND_VIDEO, 722, 530);
    ExportDialog dialog(nullptr, "Export", wxDefaultPosition, s);
    dialog.SetChoices(s);
    dialog.Show();
    Pump();
    auto chooseKind = [&](int kind) {
        dialog.exportAs->SetSelection(kind);
        wxCommandEvent changed(wxEVT_RADIOBOX, dialog.exportAs->GetId());
        changed.SetEventObject(dialog.exportAs);
        changed.SetInt(kind);
        dialog.exportAs->GetEventHandler()->ProcessEvent(changed);
        Pump();
    };
    // The note as read, its lines joined.
    auto note = [&] {
        wxString text = dialog.sizeNote->IsShown() ? dialog.sizeNote->GetLabel() : wxString();
        text.Replace("\n", " ");
        return text;
    };
    // The field left for the other one: the size typed is settled.
    auto leave = [&](WholeNumberField* field) {
        (field == dialog.widthField ? dialog.heightField : dialog.widthField)->SetFocus();
        Pump();
    };
    const int openedHeight = dialog.GetSize().y;
    const wxPoint ok = dialog.FindWindow(wxID_OK)->GetScreenPosition();
    EXPECT_EQ(note(), "");

    // On the way to 361 the width passes through 3 and 36 (3 x 2 and 36 x 26 asked for):
    // nothing is said while it is typed.
    dialog.widthField->SetFocus();
    Pump();
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    for (const char key : std::string("361")) {
        sim.Char(key);
        Pump();
        EXPECT_EQ(note(), "") << "typed up to " << key;
    }
    ASSERT_EQ(dialog.heightField->GetValue(), 265);
    leave(dialog.widthField);
    EXPECT_NE(note().Find("360 x 264"), wxNOT_FOUND) << note();
    // The note comes under the buttons: they stay where they were.
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetScreenPosition(), ok);
    EXPECT_GT(dialog.GetSize().y, openedHeight);

    // Pictures take any size.
    chooseKind(EXPORTKIND_IMAGES);
    EXPECT_EQ(note(), "");
    chooseKind(EXPORTKIND_VIDEO);
    EXPECT_NE(note().Find("360 x 264"), wxNOT_FOUND) << note();
    Type(dialog.widthField, "720");
    ASSERT_EQ(dialog.heightField->GetValue(), 529);
    leave(dialog.widthField);
    EXPECT_NE(note().Find("720 x 528"), wxNOT_FOUND) << note();

    // An even size: the note goes, and its room with it.
    Type(dialog.heightField, "264");
    ASSERT_EQ(dialog.widthField->GetValue(), 360);
    leave(dialog.heightField);
    EXPECT_EQ(note(), "");
    EXPECT_EQ(dialog.GetSize().y, openedHeight);
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetScreenPosition(), ok);
}

TEST(ExportDialog, ANumberFieldTakesAWholeNumberOfItsRangeOrSaysWhyNot)
{
    // A text a field does not take is never read as another number ("12.5" as 125, "-3"
    // as 3, a large number as the largest): the text stays as typed, the field keeps the
    // value it held and the note line says why. The note stays while the user types in
    // another field and goes once the field takes a value; OK shows the value kept.
    enum { From, To, Width, Height };
    struct Case {
        const char* label;
        int field;
        const char* typed;
        bool pasted;
        const char* told;  // what the note says of it; null: the field takes it
        int value;         // the value the field holds after it
    } cases[] = {
        {"a point", From, "12.5", false, "is not a whole number", 1},
        {"a sign", Width, "-3", false, "is less than 1", 1920},
        {"a point in a size", Height, "1.5", false, "is not a whole number", 1080},
        {"more than the most", Width, "99999999999", false, "is more than 19200", 1920},
        {"nothing", To, "", false, "a whole number is needed", 500},
        {"letters", From, "abc", false, "is not a whole number", 1},
        {"a paste with a letter", Height, "12a", true, "is not a whole number", 1080},
        {"more frames than there are", To, "501", false, "is more than 500", 500},
        {"a blank before the number", Width, " 7", false, nullptr, 7},
        {"a paste of a number", To, "42", true, nullptr, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ExportSettings s = Settings(2, EXPORTKIND_IMAGES, 1920, 1080, 500);
        ExportDialog dialog(nullptr, "Export", wxDefaultPosition, s);
        dialog.SetChoices(s);
        dialog.Show();
        Pump();
        WholeNumberField* fields[] = {dialog.fromFrame, dialog.toFrame, dialog.widthField, dialog.heightField};
        WholeNumberField* field = fields[c.field];
        if (c.pasted)
            Paste(field, c.typed);
        else
            Type(field, c.typed);
        EXPECT_EQ(field->Text()->GetValue(), c.typed);
        EXPECT_EQ(field->GetValue(), c.value);
        if (!c.told) {
            EXPECT_FALSE(field->IsWrong());
            EXPECT_EQ(Notes(dialog.problem), "");
            continue;
        }
        EXPECT_TRUE(field->IsWrong());
        const wxString quoted = *c.typed ? wxString::Format("\"%s\"", c.typed) : wxString();
        EXPECT_NE(Notes(dialog.problem).Find(quoted), wxNOT_FOUND) << Notes(dialog.problem);
        EXPECT_NE(Notes(dialog.problem).Find(c.told), wxNOT_FOUND) << Notes(dialog.problem);
        EXPECT_NE(Notes(dialog.problem).Find(wxString::Format("it stays %d", c.value)), wxNOT_FOUND)
            << Notes(dialog.problem);

        // Another field typed in, one this one does not follow: the note stays.
        WholeNumberField* other = fields[c.field < Width ? Width : From];
        Type(other, "7");
        EXPECT_TRUE(field->IsWrong());
        EXPECT_NE(Notes(dialog.problem).Find(c.told), wxNOT_FOUND) << Notes(dialog.problem);

        // OK: the field shows the value it kept, still says why, and the dialog stays.
        EXPECT_FALSE(dialog.Accept());
        EXPECT_FALSE(field->IsWrong());
        EXPECT_EQ(field->Text()->GetValue(), wxString::Format("%d", c.value));
        EXPECT_EQ(field->GetValue(), c.value);
        EXPECT_NE(Notes(dialog.problem).Find(c.told), wxNOT_FOUND) << Notes(dialog.problem);

        // A value the field takes: the note goes.
        Type(field, "8");
        EXPECT_EQ(field->GetValue(), 8);
        EXPECT_EQ(Notes(dialog.problem).Find(c.told), wxNOT_FOUND) << Notes(dialog.problem);
    }
}

TEST(ExportDialog, TheArrowsStepFromTheValueKept)
{
    const ExportSettings s = Settings(2, EXPORTKIND_IMAGES, 1920, 1080, 500);
    ExportDialog dialog(nullptr, "Export", wxDefaultPosition, s);
    dialog.SetChoices(s);
    dialog.Show();
    Pump();
    Type(dialog.toFrame, "4.5");
    ASSERT_TRUE(dialog.toFrame->IsWrong());
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    Pump();
    EXPECT_EQ(dialog.toFrame->Text()->GetValue(), "499");
    EXPECT_EQ(dialog.toFrame->GetValue(), 499);
    EXPECT_EQ(Notes(dialog.problem), "");
    // At the end of the range the arrows stay there.
    Type(dialog.toFrame, "500");
    sim.Char(WXK_UP);
    Pump();
    EXPECT_EQ(dialog.toFrame->GetValue(), 500);
    // The wheel over the text steps too, from the value kept.
    Type(dialog.fromFrame, "7a");
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(dialog.fromFrame->Text());
    wheel.m_wheelRotation = 2 * 120;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    dialog.fromFrame->Text()->GetEventHandler()->ProcessEvent(wheel);
    Pump();
    EXPECT_EQ(dialog.fromFrame->Text()->GetValue(), "3");
    EXPECT_EQ(Notes(dialog.problem), "");
}

TEST(ExportDialog, ItsNotesStayOnTheScreen)
{
    // Opened low on the screen, the dialog grows with its notes: it moves up rather than
    // hiding them below the screen's bottom.
    const ExportSettings s = Settings(2, EXPORTKIND_IMAGES, 1920, 1080, 500);
    ExportDialog dialog(nullptr, "Export", wxDefaultPosition, s);
    dialog.SetChoices(s);
    dialog.Show();
    Pump();
    const wxRect area = wxDisplay(0u).GetClientArea();
    dialog.Move(area.x + 10, area.GetBottom() - dialog.GetSize().y);
    Pump();
    ASSERT_LE(dialog.GetRect().GetBottom(), area.GetBottom());
    Type(dialog.fromFrame, "1.5");
    Type(dialog.toFrame, "abc");
    Type(dialog.widthField, "-3");
    ASSERT_NE(Notes(dialog.problem), "");
    EXPECT_LE(dialog.GetRect().GetBottom(), area.GetBottom());
    EXPECT_GE(dialog.GetRect().GetTop(), area.GetTop());
}

TEST(ExportImageDialog, ANumberFieldTakesAWholeNumberOfItsRangeOrSaysWhyNot)
{
    ImageExportSettings s;
    s.sourceWidth = s.width = 640;
    s.sourceHeight = s.height = 480;
    ExportImageDialog dialog(nullptr, "Export image", wxDefaultPosition, s);
    dialog.Show();
    Pump();
    Type(dialog.widthField, "12.5");
    EXPECT_EQ(dialog.widthField->Text()->GetValue(), "12.5");
    EXPECT_EQ(dialog.widthField->GetValue(), 640);
    EXPECT_EQ(dialog.heightField->GetValue(), 480);  // follows the width kept
    EXPECT_NE(Notes(dialog.problem).Find("\"12.5\""), wxNOT_FOUND) << Notes(dialog.problem);
    Paste(dialog.heightField, "48.5");
    EXPECT_EQ(dialog.heightField->Text()->GetValue(), "48.5");
    EXPECT_EQ(dialog.heightField->GetValue(), 480);
    // The width was made to follow the height kept: what was refused in it is no more.
    EXPECT_EQ(dialog.widthField->GetValue(), 640);
    EXPECT_FALSE(dialog.widthField->IsWrong());
    EXPECT_NE(Notes(dialog.problem).Find("\"48.5\""), wxNOT_FOUND) << Notes(dialog.problem);
    EXPECT_EQ(Notes(dialog.problem).Find("\"12.5\""), wxNOT_FOUND) << Notes(dialog.problem);
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(dialog.heightField->Text()->GetValue(), "480");
    EXPECT_NE(Notes(dialog.problem).Find("\"48.5\""), wxNOT_FOUND) << Notes(dialog.problem);
    EXPECT_TRUE(dialog.Accept());
    Type(dialog.heightField, "48");
    EXPECT_EQ(Notes(dialog.problem), "");
    EXPECT_EQ(dialog.widthField->GetValue(), 64);
    EXPECT_TRUE(dialog.Accept());
}

TEST(ExportDialog, OkWantsHalfTheSourceSizeAndAnOrderedRange)
{
    const ExportSettings s = Settings(2, EXPORTKIND_VIDEO);
    ExportDialog dialog(nullptr, "Export", wxDefaultPosition, s);
    dialog.SetChoices(s);
    dialog.Show();
    Pump();

    dialog.widthField->SetValue(959);
    dialog.heightField->SetValue(540);
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(dialog.widthField->GetValue(), 1920);
    EXPECT_EQ(dialog.heightField->GetValue(), 1080);
    // The size typed is not changed without a word: the note says why and to what.
    EXPECT_NE(Notes(dialog.problem).Find("960 x 540"), wxNOT_FOUND) << Notes(dialog.problem);
    EXPECT_NE(Notes(dialog.problem).Find("1920 x 1080"), wxNOT_FOUND) << Notes(dialog.problem);
    // It goes with the next value typed.
    Type(dialog.widthField, "1280");
    EXPECT_EQ(Notes(dialog.problem), "");
    dialog.widthField->SetValue(960);
    dialog.heightField->SetValue(540);
    EXPECT_TRUE(dialog.Accept());

    // Typing in one end of the range leaves the other alone; OK points out the order.
    dialog.toFrame->SetValue(5);
    Type(dialog.fromFrame, "8");
    EXPECT_EQ(dialog.fromFrame->GetValue(), 8);
    EXPECT_EQ(dialog.toFrame->GetValue(), 5);
    EXPECT_FALSE(dialog.Accept());
    EXPECT_TRUE(dialog.problem->IsShown());
    EXPECT_FALSE(dialog.problem->GetLabel().empty());
    Type(dialog.toFrame, "9");
    EXPECT_TRUE(dialog.problem->GetLabel().empty());
    EXPECT_TRUE(dialog.Accept());

    ExportSettings read;
    dialog.ReadChoices(read);
    EXPECT_EQ(read.firstFrame, 8);
    EXPECT_EQ(read.lastFrame, 9);
    EXPECT_EQ(read.width, 960);
    EXPECT_EQ(read.renderMode, 1);
}

TEST(ExportImageDialog, RenderingAndLinkedSize)
{
    ImageExportSettings s;
    s.renderMode = RENDERMODE_EFFECTS;
    s.sourceWidth = s.width = 640;
    s.sourceHeight = s.height = 480;
    ExportImageDialog dialog(nullptr, "Export image", wxDefaultPosition, s);
    EXPECT_EQ(dialog.rendering->GetSelection(), RENDERMODE_MASKS);  // until the saved choice is set
    dialog.SetChoices(s);
    EXPECT_EQ(dialog.rendering->GetSelection(), RENDERMODE_EFFECTS);
    dialog.Show();
    Pump();
    Type(dialog.widthField, "3");
    EXPECT_EQ(dialog.heightField->GetValue(), 2);
    ImageExportSettings read;
    dialog.ReadChoices(read);
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 2);
}

TEST(ExportDialogs, EnterInAFieldActsAsOk)
{
    const ExportSettings video = Settings(2, EXPORTKIND_IMAGES, 1920, 1080, 500);
    ImageExportSettings image;
    image.sourceWidth = image.width = 640;
    image.sourceHeight = image.height = 480;
    struct Case {
        const char* name;
        bool imageDialog;
        int field;          // in the dialog's order of fields
        const char* typed;  // typed into the field first; null: the field as it opens
        bool closes;
    } cases[] = {
        {"From frame", false, 0, nullptr, true},
        {"to frame", false, 1, "12", true},
        {"Width", false, 2, nullptr, true},
        {"Height", false, 3, "1080", true},
        {"image's Width", true, 0, nullptr, true},
        {"image's Height", true, 1, "96", true},
        // Refused as OK refuses them: the dialog stays open, the field shows what it kept.
        {"to frame, not a whole number", false, 1, "4.5", false},
        {"Width, below half the source's", false, 2, "959", false},
        {"image's Width, not a whole number", true, 0, "12.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<wxDialog> dialog;
        std::vector<WholeNumberField*> fields;
        wxStaticText* problem = nullptr;
        if (c.imageDialog) {
            auto* d = new ExportImageDialog(nullptr, "Export image", wxDefaultPosition, image);
            d->SetChoices(image);
            fields = {d->widthField, d->heightField};
            problem = d->problem;
            dialog.reset(d);
        } else {
            auto* d = new ExportDialog(nullptr, "Export", wxDefaultPosition, video);
            d->SetChoices(video);
            fields = {d->fromFrame, d->toFrame, d->widthField, d->heightField};
            problem = d->problem;
            dialog.reset(d);
        }
        WholeNumberField* field = fields[static_cast<std::size_t>(c.field)];
        wxString typed;
        bool refused = false;
        const int result = RunModal(*dialog, [&] {
            if (c.typed) {
                Type(field, c.typed);
            } else {
                field->SetFocus();
                Pump();
            }
            typed = field->Text()->GetValue();
            wxUIActionSimulator().Char(WXK_RETURN);
            PumpUntil([&] { return !dialog->IsModal() || field->Text()->GetValue() != typed; });
            refused = dialog->IsModal() && field->Text()->GetValue() != typed && !Notes(problem).empty();
        });
        if (c.closes) {
            EXPECT_EQ(result, wxID_OK);
            EXPECT_EQ(field->GetValue(), c.typed ? std::atoi(c.typed) : field->GetValue());
        } else {
            EXPECT_EQ(result, wxID_CANCEL);
            EXPECT_TRUE(refused) << "the field shows " << field->Text()->GetValue() << ", the note says "
                                 << Notes(problem);
        }
    }
}
