// The canvas window's mouse, menu and button paths into the editing tools.
#include "tests/player/PanelTestSupport.h"
#include "tests/fixtures/MediaFixtures.h"

#include <functional>
#include <string>

#include <wx/image.h>

using namespace ombrelix;
using namespace ombrelix::test;

TEST_F(CanvasWindowFixture, ADragWithTheMouseDrawsAMask)
{
    ASSERT_EQ(player->settings.currentTool, TOOL_BRUSH);
    Mouse(wxEVT_LEFT_DOWN, 40, 60, true);
    for (int x = 41; x <= 100; x += 3)
        Mouse(wxEVT_MOTION, x, 60, true);
    Mouse(wxEVT_LEFT_UP, 100, 60, false);
    ASSERT_TRUE(model->HasMask(1, 0));
    const BoundingBox b = model->GetMaskPolygon(1, 0)->GetBoundingBox();
    EXPECT_NEAR(b.xMin, 40 - player->GetBrushRadius(), 2);
    EXPECT_NEAR(b.xMax, 100 + player->GetBrushRadius(), 2);
    EXPECT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_MASK_DRAWN, FRAMECMD_MASK_EDITED}));
    EXPECT_FALSE(player->HasCapture());

    // A rectangle after choosing it with its toggle (the main window forwards the toggle).
    wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, ID_TOOL_RECTANGLE);
    player->OnCommand(toggle);
    EXPECT_EQ(player->settings.currentTool, TOOL_RECTANGLE);
    Mouse(wxEVT_LEFT_DOWN, 90, 20, true);
    Mouse(wxEVT_MOTION, 130, 80, true);
    Mouse(wxEVT_LEFT_UP, 130, 80, false);
    EXPECT_EQ(model->GetMaskPolygon(1, 0)->GetBoundingBox().xMax, 130);
    // With the worker running the mouse does nothing.
    host.worker = true;
    host.sent.clear();
    Mouse(wxEVT_LEFT_DOWN, 10, 10, true);
    Mouse(wxEVT_LEFT_UP, 30, 30, false);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(CanvasWindowFixture, MaskMenuAndFilterButtonsReachTheCanvas)
{
    auto* v = new VertexList(1, buffers->Find(1));
    for (auto [x, y] : {std::pair{40, 30}, {100, 30}, {100, 80}, {40, 80}})
        v->Append(static_cast<float>(x), static_cast<float>(y));
    model->AddKeyMask(1, 0, v, false);
    player->LoadFrameMasks(0);
    const int width = v->GetBoundingBox().xMax - v->GetBoundingBox().xMin;
    wxCommandEvent copy(wxEVT_MENU, 101);
    player->OnCommand(copy);
    ASSERT_TRUE(player->maskClipboard);
    Click(ID_BUTTON_DILATE);
    VertexList* dilated = model->GetMaskPolygon(1, 0);
    ASSERT_NE(dilated, nullptr);
    EXPECT_GT(dilated->GetBoundingBox().xMax - dilated->GetBoundingBox().xMin, width);
    Click(ID_BUTTON_ERODE);
    Click(ID_BUTTON_SIMPLIFY);
    EXPECT_TRUE(model->HasMask(1, 0));
    // Cut takes the mask as it is now into the clipboard; paste puts it back.
    const int filteredRight = model->GetMaskPolygon(1, 0)->GetBoundingBox().xMax;
    wxCommandEvent cut(wxEVT_MENU, 6);
    player->OnCommand(cut);
    EXPECT_FALSE(model->HasMask(1, 0));
    wxCommandEvent paste(wxEVT_MENU, 102);
    player->OnCommand(paste);
    ASSERT_TRUE(model->HasMask(1, 0));
    EXPECT_EQ(model->GetMaskPolygon(1, 0)->GetBoundingBox().xMax, filteredRight);
}

// The toolkit delivers a second click soon after the first as a double click, without a
// press: the canvas takes it as the press it is.
TEST_F(CanvasWindowFixture, AQuickSecondClickIsAPressForTheTools)
{
    struct Event {
        wxEventType type;
        int x, y;
        bool leftDown;
    };
    struct Case {
        const char* name;
        int toolButton;
        bool mask;   // a mask of layer 1 on the frame (40..100, 30..80)
        std::vector<Event> events;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the rotation ends",
         ID_TOOL_ROTATION,
         true,
         {{wxEVT_LEFT_DOWN, 70, 55, true},
          {wxEVT_LEFT_UP, 70, 55, false},
          {wxEVT_MOTION, 110, 55, false},
          {wxEVT_MOTION, 110, 90, false},
          {wxEVT_LEFT_DCLICK, 110, 90, true},
          {wxEVT_LEFT_UP, 110, 90, false}},
         [&] {
             EXPECT_FALSE(player->tools.rotating);
             EXPECT_EQ(player->settings.currentTool, TOOL_BRUSH);
             ASSERT_FALSE(host.sent.empty());
             EXPECT_EQ(host.sent.back().code, FRAMECMD_MASK_EDITED);
         }},
        {"a polygon gets its second point",
         ID_TOOL_VERTEX,
         false,
         {{wxEVT_LEFT_DOWN, 20, 20, true},
          {wxEVT_LEFT_UP, 20, 20, false},
          {wxEVT_LEFT_DCLICK, 60, 20, true},
          {wxEVT_LEFT_UP, 60, 20, false}},
         [&] {
             EXPECT_TRUE(player->tools.polygonDrawing);
             EXPECT_EQ(player->polygonCount, 2);
         }},
        {"a polygon gives back two points",
         ID_TOOL_VERTEX,
         false,
         {{wxEVT_LEFT_DOWN, 20, 20, true},
          {wxEVT_LEFT_UP, 20, 20, false},
          {wxEVT_LEFT_DOWN, 60, 20, true},
          {wxEVT_LEFT_UP, 60, 20, false},
          {wxEVT_LEFT_DOWN, 60, 60, true},
          {wxEVT_LEFT_UP, 60, 60, false},
          {wxEVT_RIGHT_DOWN, 60, 60, false},
          {wxEVT_RIGHT_UP, 60, 60, false},
          {wxEVT_RIGHT_DCLICK, 60, 60, false},
          {wxEVT_RIGHT_UP, 60, 60, false}},
         [&] {
             EXPECT_TRUE(player->tools.polygonDrawing);
             EXPECT_EQ(player->polygonCount, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (model->HasMask(1, 0))
            model->DeleteMask(1, 0, false, false, false);
        if (c.mask) {
            auto* v = new VertexList(1, buffers->Find(1));
            for (auto [x, y] : {std::pair{40, 30}, {100, 30}, {100, 80}, {40, 80}})
                v->Append(static_cast<float>(x), static_cast<float>(y));
            model->AddKeyMask(1, 0, v, false);
        }
        player->ResetTools();
        player->LoadFrameMasks(0);
        wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, c.toolButton);
        player->OnCommand(toggle);
        host.sent.clear();
        for (const Event& e : c.events)
            Mouse(e.type, e.x, e.y, e.leftDown);
        c.check();
    }
}

// The toolkit tells the second press of a double click as a double click: with the brush
// it paints no dab where the first press just painted one (a small dab's outline, drawn
// again from the polygon, would change with a second one).
TEST_F(CanvasWindowFixture, TheSecondPressOfADoubleClickPaintsNoSecondDab)
{
    wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, ID_TOOL_BRUSH);
    player->OnCommand(toggle);
    player->settings.brushRadius = 3;
    Mouse(wxEVT_LEFT_DOWN, 70, 55, true);
    Mouse(wxEVT_LEFT_UP, 70, 55, false);
    ASSERT_TRUE(model->HasMask(1, 0));
    const std::string once = VertexText(*model->GetMaskPolygon(1, 0));
    Mouse(wxEVT_LEFT_DCLICK, 70, 55, true);
    Mouse(wxEVT_LEFT_UP, 70, 55, false);
    ASSERT_TRUE(model->HasMask(1, 0));
    EXPECT_EQ(VertexText(*model->GetMaskPolygon(1, 0)), once);
}

// A double click as GTK tells it for two quick clicks of one button: a press and its
// release, then the second press as a double click only (the toolkit drops the plain
// press it comes with), the button held, and its release. Over a picture like grass on
// real footage, whose fill has an outline that crosses itself, the second press leaves
// the mask as the first click made it, with the wand or the brush, either button.
TEST_F(CanvasWindowFixture, ADoubleClickAsTheToolkitTellsItLeavesTheMaskOfItsFirstClick)
{
    struct Case {
        const char* name;
        int toolButton;
        bool right;
        int x, y;
        bool overAMask;   // first a wand fill from the ragged picture's dark spot
    };
    const Case cases[] = {
        {"a wand fill of the ragged picture", ID_TOOL_MAGIC_WAND, false, 95, 60, false},
        {"a wand's removal of the plain corner from the mask", ID_TOOL_MAGIC_WAND, true, 130, 20, true},
        {"a brush dab on the mask's edge", ID_TOOL_BRUSH, false, 5, 2, true},
        {"a brush's erasing dab on the mask's edge", ID_TOOL_BRUSH, true, 100, 30, true},
    };
    const std::string picture = dir.file("ragged.png");
    ASSERT_TRUE(WriteImage(picture, MakeRaggedFrame(W, H)));
    ASSERT_TRUE(player->OpenImage(wxString::FromUTF8(picture)));
    player->settings.brushRadius = 3;
    auto choose = [&](int id) {
        wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, id);
        player->OnCommand(toggle);
    };
    // An event of that button with its state as GTK reports it: held on the press and
    // on the double click, let go on the release.
    auto send = [&](bool right, wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.SetPosition(At(x, y));
        const bool held = type != wxEVT_LEFT_UP && type != wxEVT_RIGHT_UP;
        (right ? event.m_rightDown : event.m_leftDown) = held;
        event.SetEventObject(player);
        player->GetEventHandler()->ProcessEvent(event);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (model->HasMask(1, 0))
            model->DeleteMask(1, 0, false, false, false);
        player->ResetTools();
        player->LoadFrameMasks(0);
        if (c.overAMask) {
            choose(ID_TOOL_MAGIC_WAND);
            Mouse(wxEVT_LEFT_DOWN, 95, 60, true);
            Mouse(wxEVT_LEFT_UP, 95, 60, false);
            ASSERT_TRUE(model->HasMask(1, 0));
        }
        const std::string before = model->HasMask(1, 0) ? VertexText(*model->GetMaskPolygon(1, 0)) : "";
        choose(c.toolButton);
        send(c.right, c.right ? wxEVT_RIGHT_DOWN : wxEVT_LEFT_DOWN, c.x, c.y);
        send(c.right, c.right ? wxEVT_RIGHT_UP : wxEVT_LEFT_UP, c.x, c.y);
        ASSERT_TRUE(model->HasMask(1, 0));
        const std::string once = VertexText(*model->GetMaskPolygon(1, 0));
        ASSERT_NE(once, before);
        send(c.right, c.right ? wxEVT_RIGHT_DCLICK : wxEVT_LEFT_DCLICK, c.x, c.y);
        send(c.right, c.right ? wxEVT_RIGHT_UP : wxEVT_LEFT_UP, c.x, c.y);
        ASSERT_TRUE(model->HasMask(1, 0));
        EXPECT_EQ(VertexText(*model->GetMaskPolygon(1, 0)), once);
    }
}

// A mask loaded from a file while a polygon is being drawn: the polygon is given up
// first, so the clicks that follow do not go on with it over the loaded mask.
TEST_F(CanvasWindowFixture, LoadingAMaskInTheMiddleOfAPolygonGivesThePolygonUpFirst)
{
    wxCommandEvent toggle(wxEVT_TOGGLEBUTTON, ID_TOOL_VERTEX);
    player->OnCommand(toggle);
    for (auto [x, y] : {std::pair{20, 20}, {60, 20}, {60, 60}}) {
        Mouse(wxEVT_LEFT_DOWN, x, y, true);
        Mouse(wxEVT_LEFT_UP, x, y, false);
    }
    ASSERT_TRUE(player->tools.polygonDrawing);
    ASSERT_FALSE(model->HasMask(1, 0));

    // A black square on white paper.
    wxImage page(W, H);
    page.SetRGB(wxRect(0, 0, W, H), 255, 255, 255);
    page.SetRGB(wxRect(20, 20, 30, 30), 0, 0, 0);
    const std::string drawing = dir.file("drawing.png");
    ASSERT_TRUE(page.SaveFile(wxString::FromUTF8(drawing), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(player->ImportMaskFromFile(wxString::FromUTF8(drawing)));
    EXPECT_FALSE(player->tools.polygonDrawing);
    EXPECT_EQ(player->polygonCount, 0);
    ASSERT_TRUE(model->HasMask(1, 0));
}
