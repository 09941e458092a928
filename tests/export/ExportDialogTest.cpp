// The export dialogs under a private X server: the choices they open with, the width and
// height that follow each other as the user types, and what OK accepts.
#include <gtest/gtest.h>

#include <wx/app.h>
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

TEST(ExportDialog, AVideoSizeThatIsNotEvenSaysWhatIsWritten)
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
    auto note = [&] { return dialog.sizeNote->IsShown() ? dialog.sizeNote->GetLabel() : wxString(); };
    EXPECT_EQ(note(), "");
    Type(dialog.widthField, "361");
    ASSERT_EQ(dialog.heightField->GetValue(), 265);
    EXPECT_NE(note().Find("360 x 264"), wxNOT_FOUND) << note();
    // Pictures take any size.
    chooseKind(EXPORTKIND_IMAGES);
    EXPECT_EQ(note(), "");
    chooseKind(EXPORTKIND_VIDEO);
    EXPECT_NE(note().Find("360 x 264"), wxNOT_FOUND) << note();
    Type(dialog.widthField, "720");
    ASSERT_EQ(dialog.heightField->GetValue(), 529);
    EXPECT_NE(note().Find("720 x 528"), wxNOT_FOUND) << note();
    Type(dialog.heightField, "264");
    ASSERT_EQ(dialog.widthField->GetValue(), 360);
    EXPECT_EQ(note(), "");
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
