// The export dialogs under a private X server: the choices they open with, the width and
// height that follow each other as the user types, and what OK accepts.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "export/ExportDialog.h"
#include "export/ExportImageDialog.h"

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

// Types text into a field as the keyboard would: select all, then the keys.
void Type(wxSpinCtrl* field, const char* text)
{
    field->SetFocus();
    Pump();
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    sim.Text(text);
    Pump();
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
    auto leave = [&](wxSpinCtrl* field) {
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

TEST(ExportDialog, ANumberFieldSaysWhatItLeavesOut)
{
    // A whole number is all a field takes: what it leaves out is told, and stays told
    // while the user goes on in that field.
    struct Case {
        const char* label;
        int field;  // 0 From frame, 1 to frame, 2 Width, 3 Height
        const char* typed;
        int value;
        const char* leftOut;
    } cases[] = {
        {"From frame with a point", 0, "12.5", 125, "\".\""},
        {"Width with a point", 2, "512.5", 5125, "\".\""},
        {"Height with a comma", 3, "40,2", 402, "\",\""},
        {"to frame with a letter", 1, "3a0", 30, "\"a\""},
        {"Width with a sign", 2, "-64", 64, "\"-\""},
        {"only digits", 2, "640", 640, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ExportSettings s = Settings(2, EXPORTKIND_IMAGES, 1920, 1080, 500);
        ExportDialog dialog(nullptr, "Export", wxDefaultPosition, s);
        dialog.SetChoices(s);
        dialog.Show();
        Pump();
        wxSpinCtrl* fields[] = {dialog.fromFrame, dialog.toFrame, dialog.widthField, dialog.heightField};
        wxSpinCtrl* field = fields[c.field];
        Type(field, c.typed);
        EXPECT_EQ(field->GetValue(), c.value);
        const wxString told = dialog.problem->IsShown() ? dialog.problem->GetLabel() : wxString();
        if (!c.leftOut) {
            EXPECT_EQ(told, "");
            continue;
        }
        EXPECT_NE(told.Find(c.leftOut), wxNOT_FOUND) << told;
        // Typing in another field: what this one left out is no longer the matter.
        Type(fields[(c.field + 2) % 4], "7");
        EXPECT_FALSE(dialog.problem->IsShown()) << dialog.problem->GetLabel();
    }
}

TEST(ExportImageDialog, ANumberFieldSaysWhatItLeavesOut)
{
    ImageExportSettings s;
    s.sourceWidth = s.width = 640;
    s.sourceHeight = s.height = 480;
    ExportImageDialog dialog(nullptr, "Export image", wxDefaultPosition, s);
    dialog.Show();
    Pump();
    Type(dialog.widthField, "12.5");
    EXPECT_EQ(dialog.widthField->GetValue(), 125);
    ASSERT_TRUE(dialog.problem->IsShown());
    EXPECT_NE(dialog.problem->GetLabel().Find("\".\""), wxNOT_FOUND) << dialog.problem->GetLabel();
    // A paste that holds more than digits is not taken at all.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject("48.5"));
        wxTheClipboard->Close();
    }
    dialog.heightField->SetFocus();
    Pump();
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    sim.Char('v', wxMOD_CONTROL);
    Pump();
    EXPECT_EQ(dialog.heightField->GetValue(), 94);  // followed the width typed, 125 x 3 / 4
    EXPECT_NE(dialog.problem->GetLabel().Find("\"48.5\""), wxNOT_FOUND) << dialog.problem->GetLabel();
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
