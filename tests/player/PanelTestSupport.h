#pragma once
// The editing panel and its canvas in a real window for the tests: a main window that
// records the panel's commands and carries the canvas's mask commands out on a layer
// model, and a time line that keeps the frame selection.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "player/PlayerHost.h"
#include "project/FrameCommand.h"
#include "tests/fixtures/TempDir.h"
#include "geometry/LayerBuffer.h"

namespace ombrelix::test {

inline void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

struct PanelHost : PlayerHost, LayerPanelLink {
    struct Sent {
        int code;
        int frame;
        bool fullScreen;
    };
    void DispatchCommand(int code, FrameCommandData& data) override
    {
        sent.push_back({code, data.frame, data.fullScreen});
        if (!model) {
            if (code == FRAMECMD_MASK_DRAWN)
                delete data.mask;
            return;
        }
        if (code == FRAMECMD_MASK_DRAWN) {
            if (model->GetMask(data.layerId, data.frame))
                model->DeleteMask(data.layerId, data.frame, false, false, false);
            model->AddKeyMask(data.layerId, data.frame, data.mask, false);
        } else if (code == FRAMECMD_MASK_EDITED) {
            model->CommitMaskEdit(data.layerId, data.frame, false, false);
        } else if (code == FRAMECMD_DELETE_MASKS) {
            int first = selFirst, last = selLast;
            if (data.rangeGiven) {
                first = data.spanFirst;
                last = data.spanLast;
            }
            model->DeleteMasks(selected, first, last);
        }
    }
    bool IsWorkerRunning() const override { return worker; }
    int GetSelectedObjectId() const override { return selected; }
    int GetFirstVisibleFrame() const override { return 0; }
    int GetLastVisibleFrame() const override { return 0; }
    void GetSelectionRange(int& first, int& last) const override
    {
        first = std::min(selFirst, selLast);
        last = std::max(selFirst, selLast);
    }
    void SelectFrames(int first, int last) override
    {
        selFirst = first;
        selLast = last;
    }
    void ExtendSelectionTo(int frame) override { selLast = frame; }
    void MoveTimeCursor(int frame) override { cursor = frame; }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const Sent& s : sent)
            codes.push_back(s.code);
        return codes;
    }

    std::vector<Sent> sent;
    VOManager* model = nullptr;
    bool worker = false;
    int selected = -1;
    int selFirst = 0, selLast = 0;
    int cursor = -1;
};

struct PanelWindowFixture : testing::Test {
    wxFrame* frame = nullptr;
    PlayerContainer* panel = nullptr;
    Player* player = nullptr;
    PanelHost host;

    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "test", wxPoint(0, 0), wxSize(1000, 720));
        panel = new PlayerContainer(frame);
        panel->SetMainFrame(&host);
        panel->SetLayerPanel(&host);
        panel->EnablePanels(true);
        player = panel->GetPlayer();
        frame->Show();
        frame->SendSizeEvent();
        Pump();
    }
    void TearDown() override
    {
        frame->Destroy();
        Pump();
    }
    // A click on a button or toggle of the panel, as the toolkit delivers it.
    void Click(int id)
    {
        wxWindow* control = wxWindow::FindWindowById(id, panel);
        ASSERT_NE(control, nullptr) << id;
        const bool toggle = dynamic_cast<wxBitmapToggleButton*>(control) != nullptr;
        wxCommandEvent event(toggle ? wxEVT_TOGGLEBUTTON : wxEVT_BUTTON, id);
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
};

// The panel with a 160 x 120 grey picture open in the canvas and a layer model with layer 1.
struct CanvasWindowFixture : PanelWindowFixture {
    static constexpr int W = 160, H = 120;
    TempDir dir{"ombrelix-editing"};
    std::unique_ptr<LayerBufferSet> buffers;
    std::unique_ptr<VOManager> model;

    void SetUp() override;
    void TearDown() override
    {
        player->CloseMedia();
        player->SetModel(nullptr);
        PanelWindowFixture::TearDown();
    }
    // The window point over frame pixel (x, y).
    wxPoint At(int x, int y) const;
    // A mouse event of that type over frame pixel (x, y), handled by the canvas.
    void Mouse(wxEventType type, int x, int y, bool leftDown);
};

}
