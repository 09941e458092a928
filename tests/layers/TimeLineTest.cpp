// The time line of the layer panel under a private X server: what the mask rows and the
// ruler draw, the time fields, the zoom, the mouse on the rows and the ruler, the rows'
// context menu and scrolling.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "GuiPump.h"
#include "LayerTestSupport.h"
#include "layers/Header.h"
#include "layers/LayerManager.h"
#include "layers/MaskRowMenu.h"
#include "layers/TimeLine.h"
#include "layers/VopDisplay.h"
#include "resources/MenuIds.h"
#include "geometry/VertexList.h"

using namespace ombrelix;
using layertest::FixedPrompter;
using layertest::Pump;
using layertest::Project;
using layertest::RecordingHost;

namespace {

// Stands for the main window: records the menu commands that reach it.
class MainWindow : public wxFrame {
public:
    MainWindow() : wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(1000, 300))
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& e) { menuIds.push_back(e.GetId()); });
    }
    std::vector<int> menuIds;
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class TimeLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VertexList::frameWidth = 64;
        VertexList::frameHeight = 48;
        frame = new MainWindow;
        panel = new LayerManager(frame, wxSize(800, 150));
        frame->Show();
        panel->SetPrompter(&prompter);
        rows = panel->vopDisplay;
        ruler = panel->timeLine;
        // Like the main window: a seek moves the panel's cursor.
        host.onCommand = [this](int code, FrameCommandData& data) {
            if (code == FRAMECMD_GOTO_FRAME)
                panel->SetCurrentFrame(data.frame);
        };
    }
    void TearDown() override
    {
        for (wxWindow* w : {static_cast<wxWindow*>(rows), static_cast<wxWindow*>(ruler)}) {
            if (w->HasCapture())
                w->ReleaseMouse();
        }
        frame->Destroy();
        Pump();
        project.reset();
    }
    void Load(int layers, int frames = 100, float fps = 25.0f)
    {
        project = std::make_unique<Project>(*panel, layers, frames);
        panel->SetFps(fps);
        panel->SetFrameCount(frames);
        panel->SetTickSpacing(static_cast<int>(fps));
        panel->EnableTools();
        panel->SetHost(&host);
        Pump();
    }
    void Key(int id, int f)
    {
        auto* polygon = new VertexList(id, nullptr);
        polygon->Append(10, 10);
        polygon->Append(30, 10);
        polygon->Append(20, 30);
        ASSERT_NE(project->model.AddKeyMask(id, f, polygon, false), nullptr);
    }
    void Span(int id, int first, int last)
    {
        Key(id, first);
        Key(id, last);
        ASSERT_NE(project->model.Interpolate(id, first + 1, first, last, false), nullptr);
    }
    static wxImage Render(wxWindow* w, const std::function<void(wxDC&, const wxRect&)>& draw,
                          const wxImage* under = nullptr, wxRect box = wxRect())
    {
        const wxSize size = w->GetClientSize();
        wxBitmap bitmap = under ? wxBitmap(*under) : wxBitmap(size.x, size.y, 24);
        wxMemoryDC dc(bitmap);
        if (box.IsEmpty())
            box = wxRect(size);
        dc.SetClippingRegion(box);
        draw(dc, box);
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
    wxImage RenderRows(const wxImage* under = nullptr, wxRect box = wxRect())
    {
        return Render(rows, [this](wxDC& dc, const wxRect& b) { rows->Draw(dc, b); }, under, box);
    }
    wxImage RenderRuler()
    {
        return Render(ruler, [this](wxDC& dc, const wxRect& b) { ruler->Draw(dc, b); });
    }
    static Rgb At(const wxImage& image, int x, int y)
    {
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }
    Rgb ColourOf(int id)
    {
        const LayerColour c = project->model.GetLayerColour(id);
        return {c.red, c.green, c.blue};
    }

    // Mouse events as the toolkit delivers them.
    static void Mouse(wxWindow* w, wxEventType type, int x, int y, bool left, bool shift = false)
    {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.m_leftDown = left;
        e.SetShiftDown(shift);
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
    void Press(wxWindow* w, int x, int y, bool shift = false) { Mouse(w, wxEVT_LEFT_DOWN, x, y, true, shift); }
    void Drag(wxWindow* w, int x, int y) { Mouse(w, wxEVT_MOTION, x, y, true); }
    void Release(wxWindow* w, int x, int y) { Mouse(w, wxEVT_LEFT_UP, x, y, false); }
    // Centre of a frame's cell in a row, in the rows' client coordinates.
    int CellX(int f) { return rows->FrameX(f) + rows->GetFrameWidthPx() / 2; }
    static int CellY(int row) { return row * kLayerRowHeight + 5; }
    void Tool(int id)
    {
        wxCommandEvent e(wxEVT_TOOL, id);
        e.SetEventObject(panel->zoomToolBar);
        panel->zoomToolBar->GetEventHandler()->ProcessEvent(e);
    }
    void Enter(wxTextCtrl* field)
    {
        wxCommandEvent e(wxEVT_TEXT_ENTER, field->GetId());
        e.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(e);
    }
    std::vector<int> Seeks() const
    {
        std::vector<int> frames;
        for (const auto& s : host.sent) {
            if (s.code == FRAMECMD_GOTO_FRAME)
                frames.push_back(s.data.frame);
        }
        return frames;
    }
    void Selection(int& first, int& last) const
    {
        first = panel->selectionStart;
        last = panel->selectionEnd;
    }

    MainWindow* frame = nullptr;
    LayerManager* panel = nullptr;
    vopDisplay* rows = nullptr;
    TimeLine* ruler = nullptr;
    RecordingHost host;
    FixedPrompter prompter;
    std::unique_ptr<Project> project;
};

TEST_F(TimeLineTest, RowsShowRunsStatesGridAndCursor)
{
    Load(3);
    Span(1, 3, 8);  // keys 3 and 8, interpolated 4 .. 7
    Key(1, 2);
    Key(2, 2);
    Key(3, 2);
    panel->SetLayerHiddenLocked(2, true, false);
    panel->SetLayerHiddenLocked(3, false, true);
    panel->SelectLayer(1);
    panel->SetCurrentFrame(30);
    ASSERT_EQ(rows->GetFrameWidthPx(), 9);  // zoom 3

    const wxImage image = RenderRows();
    const Rgb white{255, 255, 255}, black{0, 0, 0}, lightGrey{192, 192, 192}, blue{0, 0, 255};
    const Rgb colour = ColourOf(1);
    const Rgb colour3 = ColourOf(3);
    struct Probe {
        const char* what;
        int x, y;
        Rgb expected;
    };
    const Probe probes[] = {
        {"key mask in the layer colour", CellX(2), CellY(0), colour},
        {"interpolated: black middle line", CellX(6), 12, black},
        {"interpolated: white above the line", CellX(6), 5, white},
        {"span key's dot", rows->FrameX(3) + 5, 12, black},
        {"no mask", CellX(20), CellY(0), white},
        {"hidden row's key in grey", CellX(2), CellY(1), Rgb{80, 80, 80}},
        {"locked row's key darkened", CellX(2), CellY(2), Rgb{colour3.r & 192, colour3.g & 192, colour3.b & 192}},
        {"locked row's empty frames darkened", CellX(20), CellY(2), lightGrey},
        {"row line", CellX(20), 25, lightGrey},
        {"frame grid", rows->FrameX(20), CellY(0), lightGrey},
        {"cursor", rows->FrameX(30), CellY(1), blue},
        {"cursor, second line", rows->FrameX(30) + 1, CellY(1), blue},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(image, p.x, p.y), p.expected) << p.what;
    if (rows->GetClientSize().y > 3 * kLayerRowHeight + 5)
        EXPECT_EQ(At(image, CellX(20), 3 * kLayerRowHeight + 3), (Rgb{128, 128, 128})) << "below the rows";

    // Zoomed out to 6 pixels a frame, the span has no dots.
    panel->zoomSlider->SetValue(2);
    Tool(LAYER_TOOL_ZOOM_IN);
    Tool(LAYER_TOOL_ZOOM_OUT);
    ASSERT_EQ(rows->GetFrameWidthPx(), 6);
    EXPECT_EQ(At(RenderRows(), rows->FrameX(3) + 3, 12), colour);
}

TEST_F(TimeLineTest, RulerIndicatorTicksAndFitLabels)
{
    Load(1);
    panel->SetCurrentFrame(30);
    const wxImage zoomed = RenderRuler();
    const int h = ruler->GetClientSize().y;
    EXPECT_EQ(At(zoomed, ruler->FrameX(30) + 4, 3), (Rgb{128, 128, 192})) << "indicator";
    EXPECT_EQ(At(zoomed, ruler->FrameX(11) + 4, 3), (Rgb{192, 192, 192})) << "background";
    EXPECT_EQ(At(zoomed, ruler->FrameX(11), h - 1), (Rgb{0, 0, 0})) << "short tick";
    EXPECT_EQ(At(zoomed, ruler->FrameX(25), 1), (Rgb{0, 0, 0})) << "long tick";
    EXPECT_EQ(At(zoomed, ruler->FrameX(11), 1), (Rgb{192, 192, 192})) << "no long tick";

    Tool(LAYER_TOOL_FIT);
    ASSERT_TRUE(panel->fitMode);
    const wxImage fit = RenderRuler();
    EXPECT_EQ(At(fit, ruler->FrameX(11), h - 1), (Rgb{192, 192, 192})) << "no ticks in fit mode";
    const int x = ruler->FrameX(30);
    EXPECT_EQ(At(fit, x + (ruler->GetFrameWidth() > 1.0f ? 1 : 0), 20).r, ruler->GetFrameWidth() > 1.0f ? 128 : 0)
        << "indicator in fit mode";
}

TEST_F(TimeLineTest, RulerMarksWholeSecondsAtFractionalRates)
{
    // At 23.976 frames a second the seconds start on frames 24, 48, 72: a tick every 23
    // frames would label them 00:23, 01:22, 02:21.
    Load(1, 200, 23.976f);
    const wxImage ruler24 = RenderRuler();
    for (int f : {24, 48, 72})
        EXPECT_EQ(At(ruler24, ruler->FrameX(f), 1), (Rgb{0, 0, 0})) << "long tick on " << f;
    for (int f : {23, 46, 69})
        EXPECT_EQ(At(ruler24, ruler->FrameX(f), 1), (Rgb{192, 192, 192})) << "no long tick on " << f;
}

TEST_F(TimeLineTest, FitModeBandRepaintsMatchTheWholePaint)
{
    // 3000 frames in a few hundred pixels: runs shorter than a pixel are drawn one pixel
    // per frame and reach past their frames.
    Load(2, 3000);
    Span(1, 100, 500);
    for (int f : {1000, 1001, 1002, 1003, 1500, 1502, 2999})
        Key(1, f);
    Span(2, 10, 2990);
    panel->SetLayerHiddenLocked(2, false, true);
    Tool(LAYER_TOOL_FIT);
    ASSERT_LT(rows->GetFrameWidth(), 1.0f);
    const wxImage whole = RenderRows();
    const int width = rows->GetClientSize().x;
    const int height = std::min(rows->GetClientSize().y, 2 * kLayerRowHeight);
    for (int x = 0; x + 2 <= width; x += 3) {
        const wxImage band = RenderRows(&whole, wxRect(x, 0, 2, rows->GetClientSize().y));
        for (int dx = 0; dx < 2; ++dx) {
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(At(band, x + dx, y), At(whole, x + dx, y)) << "x " << x + dx << " y " << y;
        }
    }
}

TEST_F(TimeLineTest, TimeFields)
{
    Load(1);
    panel->SetCurrentFrame(40);
    struct Case {
        const char* typed;
        int seek;  // -1: nothing sent
        const char* shown;
        const char* told;  // what the user is told of a text that is no frame (null: nothing)
    };
    const Case cases[] = {
        {"12", 11, "12/100", nullptr},
        {"0", -1, "12/100", "is less than 1"},
        {"101", -1, "12/100", "is more than 100"},
        {"30/100", 29, "30/100", nullptr},
        {" 8 / 100", 7, "8/100", nullptr},
        {"abc", -1, "8/100", "not a whole number"},
        {"", -1, "8/100", "a whole number is needed"},
        // Read as 12, 12, 7, 1 or 3 these would show other frames than the ones asked for.
        {"12.5", -1, "8/100", "not a whole number"},
        {"12,5", -1, "8/100", "not a whole number"},
        {"7e1", -1, "8/100", "not a whole number"},
        {"1.5", -1, "8/100", "not a whole number"},
        {"-3", -1, "8/100", "is less than 1"},
        {"99999999999", -1, "8/100", "is more than 100"},
        {" 7", 6, "7/100", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        host.sent.clear();
        host.notes.clear();
        panel->currentFrameText->ChangeValue(c.typed);
        Enter(panel->currentFrameText);
        EXPECT_EQ(Seeks(), c.seek < 0 ? std::vector<int>{} : std::vector<int>{c.seek});
        EXPECT_EQ(panel->currentFrameText->GetValue(), c.shown);
        ASSERT_EQ(host.notes.size(), c.told ? 1u : 0u);
        if (!c.told)
            continue;
        // Each refusal is told anew, of this text.
        const std::string& note = host.notes[0];
        if (*c.typed) {
            EXPECT_NE(note.find(std::string("\"") + c.typed + "\""), std::string::npos) << note;
        }
        EXPECT_NE(note.find(c.told), std::string::npos) << note;
    }
    // Enter in any of the four fields, unchanged, keeps the frame, also at 29.97 fps and
    // at the first frame.
    for (float fps : {25.0f, 29.97f}) {
        panel->SetFps(fps);
        panel->SetFrameCount(100);
        for (int f : {0, 29, 57}) {
            panel->SetCurrentFrame(f);
            for (wxTextCtrl* field : {panel->hoursText, panel->minutesText, panel->secondsText, panel->framesText}) {
                SCOPED_TRACE(testing::Message() << fps << " frame " << f << " field " << field->GetId());
                host.sent.clear();
                Enter(field);
                EXPECT_EQ(Seeks(), std::vector<int>{f});
            }
        }
    }
}

TEST_F(TimeLineTest, ZoomToolsAndFit)
{
    Load(1);
    struct Step {
        int tool;
        int slider;
        bool fit;
        std::vector<int> sent;
    };
    const Step steps[] = {
        {LAYER_TOOL_ZOOM_OUT, 2, false, {FRAMECMD_VISIBLE_RANGE_ZOOMED}},
        {LAYER_TOOL_ZOOM_OUT, 1, false, {FRAMECMD_VISIBLE_RANGE_ZOOMED}},
        {LAYER_TOOL_ZOOM_OUT, 0, true, {FRAMECMD_VISIBLE_RANGE_ZOOMED}},
        {LAYER_TOOL_ZOOM_OUT, 0, true, {FRAMECMD_VISIBLE_RANGE_ZOOMED}},  // stays fitted
        {LAYER_TOOL_ZOOM_IN, 1, false, {FRAMECMD_VISIBLE_RANGE_ZOOMED}},
        {LAYER_TOOL_FIT, 0, true, {FRAMECMD_VISIBLE_RANGE_ZOOMED}},
        {LAYER_TOOL_FIND_CURSOR, 0, true, {FRAMECMD_VISIBLE_RANGE_SCROLLED}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "tool " << s.tool << " to " << s.slider);
        host.sent.clear();
        Tool(s.tool);
        EXPECT_EQ(panel->zoomSlider->GetValue(), s.slider);
        EXPECT_EQ(panel->fitMode, s.fit);
        EXPECT_EQ(host.Codes(), s.sent);
        if (s.fit) {
            EXPECT_FLOAT_EQ(rows->GetFrameWidth(), static_cast<float>(rows->GetClientSize().x) / 100.0f);
            EXPECT_EQ(panel->GetLastVisibleFrame(), 99);
        } else {
            EXPECT_EQ(rows->GetFrameWidthPx(), 3 * s.slider);
            EXPECT_EQ(ruler->GetFrameWidthPx(), 3 * s.slider);
            EXPECT_EQ(rows->GetVirtualSize().x, std::max(rows->GetClientSize().x, 100 * 3 * s.slider));
        }
    }
    panel->zoomSlider->SetValue(10);
    Tool(LAYER_TOOL_ZOOM_IN);
    EXPECT_EQ(panel->zoomSlider->GetValue(), 10);
    EXPECT_EQ(rows->GetFrameWidthPx(), 30);

    // With no media the fit tool does nothing.
    panel->SetFrameCount(0);
    host.sent.clear();
    Tool(LAYER_TOOL_FIT);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(TimeLineTest, MouseOnTheRowsSeeksAndSelects)
{
    Load(2);  // the last row (layer 2) is selected
    int first = -1, last = -1;

    Press(rows, CellX(10), CellY(0));
    EXPECT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_SELECT_LAYER, FRAMECMD_GOTO_FRAME}));
    EXPECT_EQ(host.sent[0].data.layerId, 1);
    EXPECT_EQ(panel->GetSelectedObjectId(), 1);
    Drag(rows, CellX(15), CellY(1));  // across the other row: the selection stays on row 0
    Selection(first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 15);
    EXPECT_EQ(panel->currentFrame, 15);
    EXPECT_TRUE(rows->IsDragExtending());
    // Released left of the window: the selection ends on the first frame.
    Release(rows, -60, CellY(0));
    Selection(first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 0);
    EXPECT_FALSE(rows->IsDragExtending());
    // Dragged far right of the window: the last frame.
    Press(rows, CellX(50), CellY(0));
    Drag(rows, 100000, CellY(0));
    EXPECT_EQ(panel->currentFrame, 99);
    Release(rows, 100000, CellY(0));
    Selection(first, last);
    EXPECT_EQ(first, 50);
    EXPECT_EQ(last, 99);

    // Shift extends on the selected row; on another row it selects that row and a frame.
    Press(rows, CellX(20), CellY(0));
    Release(rows, CellX(20), CellY(0));
    Press(rows, CellX(25), CellY(0), true);
    Release(rows, CellX(25), CellY(0));
    Selection(first, last);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(last, 25);
    host.sent.clear();
    Press(rows, CellX(30), CellY(1), true);
    Release(rows, CellX(30), CellY(1));
    EXPECT_EQ(panel->GetSelectedObjectId(), 2);
    Selection(first, last);
    EXPECT_EQ(first, 30);
    EXPECT_EQ(last, 30);

    // Nothing while the worker plays or tracks.
    host.worker = true;
    host.sent.clear();
    Press(rows, CellX(40), CellY(0));
    Drag(rows, CellX(45), CellY(0));
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, rows->GetId(), rows->ClientToScreen(wxPoint(CellX(40), CellY(0))));
    rows->GetEventHandler()->ProcessEvent(menu);
    Press(ruler, CellX(40), 5);
    Drag(ruler, CellX(45), 5);
    EXPECT_TRUE(host.sent.empty());
    Release(rows, CellX(45), CellY(0));
    host.worker = false;
}

TEST_F(TimeLineTest, MouseOnTheRulerSeeks)
{
    Load(2);
    int first = -1, last = -1;
    panel->SetSelection(5, 8);
    Press(ruler, ruler->FrameX(30) + 2, 5);
    EXPECT_TRUE(panel->rulerDrag);
    EXPECT_EQ(Seeks(), std::vector<int>{30});
    Drag(ruler, ruler->FrameX(35) + 2, 5);
    Selection(first, last);
    EXPECT_EQ(first, 35);
    EXPECT_EQ(last, 35);
    // Past the left end: frame 0, never a negative frame.
    Drag(ruler, -200, 5);
    EXPECT_EQ(panel->currentFrame, 0);
    // Over the rows while the ruler drag lasts: seeks; the selection stays a single frame
    // (which follows the cursor) instead of growing.
    host.sent.clear();
    Drag(rows, CellX(12), CellY(0));
    EXPECT_EQ(Seeks(), std::vector<int>{12});
    EXPECT_FALSE(rows->IsDragExtending());
    Selection(first, last);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(last, 12);
    Release(ruler, 0, 5);
    EXPECT_FALSE(panel->rulerDrag);
    // No media: the ruler ignores presses.
    panel->SetFrameCount(0);
    host.sent.clear();
    Press(ruler, 40, 5);
    Release(ruler, 40, 5);
    EXPECT_TRUE(host.sent.empty());
}

// "id+" enabled, "id-" disabled, "|" a separator.
std::string Describe(const wxMenu* menu)
{
    if (!menu)
        return "none";
    std::string out;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (!out.empty())
            out += ' ';
        out += item->IsSeparator() ? "|" : std::to_string(item->GetId()) + (item->IsEnabled() ? "+" : "-");
    }
    return out;
}

TEST_F(TimeLineTest, ContextMenuFollowsTheCellUnderTheMouse)
{
    Load(2);
    Key(1, 10);
    Span(1, 20, 30);
    panel->SetLayerHiddenLocked(2, false, true);
    panel->SelectLayer(1);
    panel->SetSelection(40, 45);
    struct Case {
        const char* what;
        int row, frame;
        const char* entries;
    };
    const Case cases[] = {
        {"key mask", 0, 10, "10+ | 101+ 102- 103- 104- 8+"},
        {"interpolated mask", 0, 25, "10+ | 101+ 102- 103- 104+ 8-"},
        {"span end", 0, 30, "10+ | 101+ 102- 103- 104- 8-"},
        {"span start", 0, 20, "10+ | 101+ 102- 103- 104- 8-"},
        {"no mask", 0, 50, "10+ | 101- 102+ 103+ 104- 8-"},
        {"inside the range", 0, 42, "10+ | 4- 102+ 6+"},
        {"range end", 0, 45, "10+ | 4- 102+ 6+"},
        {"locked row", 1, 42, "10+"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(rows->BuildContextMenu(CellX(c.frame), CellY(c.row)).get()), c.entries) << c.what;
    EXPECT_EQ(Describe(rows->BuildContextMenu(CellX(10), -5).get()), "none");
}

TEST_F(TimeLineTest, ContextMenuCommandsReachTheMainWindow)
{
    Load(2);
    Key(1, 10);
    panel->SelectLayer(2);
    panel->SetSelection(40, 45);
    int chosen = -1;
    bool opened = false;
    // Picks an entry of the open menu as a click would, then closes the menu.
    rows->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        e.Skip();
        wxMenu* menu = e.GetMenu();
        if (!menu || opened)
            return;
        opened = true;
        menu->SendEvent(chosen);
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    auto popUp = [&](int row, int f, int id) {
        chosen = id;
        opened = false;
        frame->menuIds.clear();
        host.sent.clear();
        wxContextMenuEvent e(wxEVT_CONTEXT_MENU, rows->GetId(), rows->ClientToScreen(wxPoint(CellX(f), CellY(row))));
        rows->GetEventHandler()->ProcessEvent(e);
        Pump();
        EXPECT_TRUE(opened);
    };

    // Outside the range, on the other row: that row is selected, the frame collapses the
    // selection and is sought (even though it is the current frame already).
    panel->SetCurrentFrame(10);
    popUp(0, 10, menu::MaskDelete);
    EXPECT_EQ(frame->menuIds, std::vector<int>{menu::MaskDelete});
    EXPECT_EQ(host.Codes(), (std::vector<int>{FRAMECMD_GOTO_FRAME, FRAMECMD_SELECT_LAYER}));
    EXPECT_EQ(panel->GetSelectedObjectId(), 1);
    int first = -1, last = -1;
    panel->GetSelectionRange(first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 10);
    for (int id : {menu::MaskCopy, menu::MaskPaste, menu::Interpolate, menu::RemoveInterpolation}) {
        popUp(0, 60, id);
        EXPECT_EQ(frame->menuIds, std::vector<int>{id});
    }

    // The rows' own entries stay in the panel.
    panel->SetSelection(40, 45);
    popUp(0, 42, MASKROW_MENU_DELETE_SELECTED);
    EXPECT_TRUE(frame->menuIds.empty());
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_DELETE_MASKS});
    popUp(0, 42, MASKROW_MENU_TOGGLE_LOCK);
    EXPECT_TRUE(frame->menuIds.empty());
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_LOCK_LAYER});
    EXPECT_TRUE(panel->FindLayer(1)->locked);
    popUp(0, 42, MASKROW_MENU_TOGGLE_LOCK);
    EXPECT_EQ(host.Codes(), std::vector<int>{FRAMECMD_SHOW_LAYER});
    EXPECT_FALSE(panel->FindLayer(1)->locked);

    // Asked for from the keyboard: the cell at the centre of the window.
    host.sent.clear();
    chosen = menu::MaskCopy;
    opened = false;
    wxContextMenuEvent keyboard(wxEVT_CONTEXT_MENU, rows->GetId(), wxDefaultPosition);
    rows->GetEventHandler()->ProcessEvent(keyboard);
    Pump();
    EXPECT_TRUE(opened);
    EXPECT_EQ(rows->menuX, rows->GetClientSize().x / 2);
    EXPECT_EQ(rows->menuY, rows->GetClientSize().y / 2);
}

TEST_F(TimeLineTest, ContextMenuOnARowPartlyInViewActsOnThatRow)
{
    Load(12);
    // The rows' window shows part of a row at its bottom, from the first row on (growing
    // the window may have left the view scrolled to the chosen row).
    while (rows->GetClientSize().y % kLayerRowHeight == 0) {
        frame->SetSize(frame->GetSize() + wxSize(0, 7));
        Pump();
    }
    rows->Scroll(-1, 0);
    Pump();
    ASSERT_EQ(rows->GetFirstVisibleRow(), 0);
    const int partial = rows->GetClientSize().y / kLayerRowHeight;
    const int partialLayer = panel->GetObjectIdAtRow(partial);
    const int nextLayer = panel->GetObjectIdAtRow(partial + 1);
    bool opened = false;
    rows->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        e.Skip();
        if (!e.GetMenu() || opened)
            return;
        opened = true;
        e.GetMenu()->SendEvent(MASKROW_MENU_TOGGLE_LOCK);
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    // Chosen, the row comes into view; the menu acts on it, not on the row the scroll
    // brings under the pointer.
    const int y = partial * kLayerRowHeight + rows->GetClientSize().y % kLayerRowHeight / 2;
    wxContextMenuEvent e(wxEVT_CONTEXT_MENU, rows->GetId(), rows->ClientToScreen(wxPoint(CellX(42), y)));
    rows->GetEventHandler()->ProcessEvent(e);
    Pump();
    ASSERT_TRUE(opened);
    EXPECT_EQ(rows->GetFirstVisibleRow(), 1);
    EXPECT_EQ(panel->GetSelectedObjectId(), partialLayer);
    EXPECT_TRUE(panel->FindLayer(partialLayer)->locked);
    EXPECT_FALSE(panel->FindLayer(nextLayer)->locked);
}

TEST_F(TimeLineTest, ScrollingCarriesRulerAndHeaders)
{
    Load(12);
    panel->zoomSlider->SetValue(9);
    Tool(LAYER_TOOL_ZOOM_IN);  // 30 pixels a frame: 3000 pixels of frames
    ASSERT_GT(rows->GetVirtualSize().x, rows->GetClientSize().x);
    ASSERT_GT(rows->GetVirtualSize().y, rows->GetClientSize().y);
    rows->Scroll(20, 3);
    Pump();
    EXPECT_EQ(rows->GetFirstVisibleFrame(), 20);
    EXPECT_EQ(ruler->FrameAt(1), 20);
    EXPECT_EQ(ruler->FrameX(20), 0);
    Header* fourth = nullptr;
    for (wxWindow* child : panel->layerDisplay->GetChildren()) {
        auto* header = dynamic_cast<Header*>(child);
        if (header && header->GetRow() && header->GetRow()->objectId == 4)
            fourth = header;
    }
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->GetPosition().y, 0);

    // Selecting a row above the view scrolls it back; every header stays beside its own row.
    auto headerY = [&](int id) {
        for (wxWindow* child : panel->layerDisplay->GetChildren()) {
            auto* header = dynamic_cast<Header*>(child);
            if (header && header->GetRow() && header->GetRow()->objectId == id)
                return header->GetPosition().y;
        }
        return -1000;
    };
    for (int row : {2, 1, 0}) {
        panel->SelectLayer(row + 1);
        Pump();
        EXPECT_EQ(rows->GetFirstVisibleRow(), row);
        for (int id = 1; id <= 12; ++id)
            EXPECT_EQ(headerY(id), (id - 1 - row) * 26) << "row " << row << ", layer " << id;
    }

    // While playing the view pages forward when the cursor reaches its right edge.
    rows->Scroll(0, -1);
    panel->playing = true;
    const int lastVisible = rows->GetLastVisibleFrame();
    panel->SetCurrentFrame(lastVisible - 1);
    EXPECT_EQ(rows->GetFirstVisibleFrame(), 0);
    panel->SetCurrentFrame(lastVisible);
    EXPECT_EQ(rows->GetFirstVisibleFrame(), lastVisible);
    // A seek more than a page behind puts the cursor at the left edge.
    rows->Scroll(60, -1);
    panel->SetCurrentFrame(2);
    EXPECT_EQ(rows->GetFirstVisibleFrame(), 2);
    panel->playing = false;
}

TEST_F(TimeLineTest, HeadersStayBesideTheirRowsWhenThePanelResizes)
{
    // The panel is resized with the view scrolled down; the larger pane may leave less to
    // scroll, or nothing (then the scroll bars go and the rows' window gets their room
    // too). Whatever the view then starts with, each name stays beside its own row and the
    // rows start where their scroll bar says.
    struct Case {
        const char* name;
        int layers;
        int heightBefore, heightAfter;  // of the rows' window, scroll bars included
    };
    const Case cases[] = {
        {"grown until every row fits exactly", 5, 3 * kLayerRowHeight + 10, 5 * kLayerRowHeight},
        {"grown beyond the last row", 5, 3 * kLayerRowHeight + 10, 6 * kLayerRowHeight},
        {"grown by two rows", 12, 5 * kLayerRowHeight + 10, 7 * kLayerRowHeight + 10},
        {"shrunk", 12, 7 * kLayerRowHeight + 10, 4 * kLayerRowHeight + 10},
    };
    // The panel itself is resized, as its pane in the main window resizes it: one new
    // size for the panel, which lays out its windows once. (Through the frame, the window
    // manager's answers come in several rounds, each laying the panel out again.)
    auto setRowsHeight = [&](int height) {
        for (int attempt = 0; attempt < 3 && rows->GetSize().y != height; ++attempt) {
            panel->SetSize(panel->GetSize() + wxSize(0, height - rows->GetSize().y));
            Pump();
        }
        // The toolkit may take more rounds to show or hide the rows' scroll bars, each of
        // which changes the rows' room and may move the view again: the view is looked at
        // once a round changes nothing.
        for (int round = 0; round < 20; ++round) {
            const wxSize room = rows->GetClientSize();
            const int position = rows->GetScrollPos(wxVERTICAL);
            Pump();
            if (rows->GetClientSize() == room && rows->GetScrollPos(wxVERTICAL) == position)
                break;
        }
        return rows->GetSize().y;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->Reset();
        Load(c.layers);
        ASSERT_EQ(setRowsHeight(c.heightBefore), c.heightBefore);
        panel->SelectLayer(c.layers);  // the last row: the view scrolls to the bottom
        Pump();
        ASSERT_GT(rows->GetFirstVisibleRow(), 0);
        ASSERT_EQ(setRowsHeight(c.heightAfter), c.heightAfter);
        const int first = rows->GetFirstVisibleRow();
        EXPECT_EQ(rows->GetScrollPos(wxVERTICAL), first);
        EXPECT_LE(first, std::max(0, c.layers - rows->GetClientSize().y / kLayerRowHeight));
        for (int id = 1; id <= c.layers; ++id) {
            Header* header = nullptr;
            for (wxWindow* child : panel->layerDisplay->GetChildren()) {
                auto* h = dynamic_cast<Header*>(child);
                if (h && h->GetRow() && h->GetRow()->objectId == id)
                    header = h;
            }
            ASSERT_NE(header, nullptr) << "layer " << id;
            EXPECT_EQ(header->GetPosition().y, (id - 1 - first) * kLayerRowHeight) << "layer " << id;
        }
    }
}

TEST_F(TimeLineTest, SelectingARowScrollsOnlyToBringItIntoView)
{
    Load(12);
    const int whole = rows->GetClientSize().y / kLayerRowHeight;
    ASSERT_GE(whole, 2);
    ASSERT_LT(whole, 12);
    // Every row wholly in view is chosen where it stands: a click and the right-click
    // after it land on the same row.
    for (int row = 0; row < whole; ++row) {
        panel->SelectLayer(row + 1);
        Pump();
        EXPECT_EQ(rows->GetFirstVisibleRow(), 0) << "row " << row;
    }
    // A row below the view comes up to its bottom edge, one above it to its top edge.
    panel->SelectLayer(whole + 2);
    Pump();
    EXPECT_EQ(rows->GetFirstVisibleRow(), 2);  // rows 2 .. whole + 1 in view
    panel->SelectLayer(1);
    Pump();
    EXPECT_EQ(rows->GetFirstVisibleRow(), 0);
}

TEST_F(TimeLineTest, CursorMovesCarryASingleFrameSelection)
{
    Load(1);
    panel->SetSelection(12, 12);
    panel->SetCurrentFrame(20);
    int first = -1, last = -1;
    panel->GetSelectionRange(first, last);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(last, 20);
    panel->SetSelection(30, 35);
    panel->SetCurrentFrame(50);
    panel->GetSelectionRange(first, last);
    EXPECT_EQ(first, 30);
    EXPECT_EQ(last, 35);
    EXPECT_EQ(rows->GetCursorFrame(), 50);
    EXPECT_EQ(ruler->GetCursorFrame(), 50);
    EXPECT_EQ(panel->currentFrameText->GetValue(), "51/100");
}


TEST_F(TimeLineTest, CursorStepRepaintsRowsRulerAndFieldsBeforeReturning)
{
    Load(2);
    panel->SetCurrentFrame(5);
    Pump();
    // What each window repainted during the step, in its client coordinates.
    wxRegion rowsPainted, rulerPainted;
    rows->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        rowsPainted.Union(rows->GetUpdateRegion());
        e.Skip();
    });
    ruler->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        rulerPainted.Union(ruler->GetUpdateRegion());
        e.Skip();
    });
    panel->SetCurrentFrame(6);
    for (int f : {5, 6}) {
        EXPECT_NE(rowsPainted.Contains(rows->FrameX(f) + 1, CellY(1)), wxOutRegion) << "rows, frame " << f;
        EXPECT_NE(rulerPainted.Contains(ruler->FrameX(f) + 1, 2), wxOutRegion) << "ruler, frame " << f;
    }
    EXPECT_EQ(panel->currentFrameText->GetValue(), "7/100");
}

}
