// The main road through the main window, under a private X server and configuration
// folder: media opened from the menus, frames, commands sent by the panels, undo and
// redo from the menu, Save As, reopening, recovery after an unclean end, and the inputs
// that must give a message and an empty window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <filesystem>
#include <deque>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/checklst.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include "SessionSupport.h"
#include "tests/fixtures/FullDisk.h"
#include "tests/fixtures/LockHolder.h"
#include "tests/fixtures/WindowManager.h"
#include "tests/main/TextEffectBox.h"
#include "tests/main/WindowTestSupport.h"
#include "layers/Header.h"
#include "layers/LayerManager.h"
#include "main/LoadingPump.h"
#include "layers/MaskRowMenu.h"
#include "layers/VopDisplay.h"
#include "resources/MenuIds.h"
#include "main/MyApp.h"
#include "main/MyFrame.h"
#include "resources/Resources.h"
#include "main/ShellConfig.h"
#include "player/ControlGeometry.h"
#include "player/DrawnControls.h"
#include "model/EffectCatalogue.h"
#include "player/EffectsPage.h"
#include "player/Player.h"
#include "player/PlayerContainer.h"
#include "player/Strip.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {



bool MenuEnabled(MyFrame* frame, int id)
{
    frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return frame->GetMenuBar()->IsEnabled(id);
}

// The window is still up: neither destroyed nor waiting to be.
bool StillOpen(MyFrame* frame)
{
    return wxTopLevelWindows.Find(frame) && !wxPendingDelete.Member(frame) && frame->IsShown();
}

// Answers the next modal message box or question from inside its modal loop, noting its
// title and where it stands on the screen.
class DialogAnswerer : public wxTimer {
public:
    explicit DialogAnswerer(int answer_) : answer(answer_) { Start(20); }
    void Notify() override
    {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(w);
            if (dialog && dialog->IsModal()) {
                title = dialog->GetTitle();
                rect = dialog->GetScreenRect();
                ++seen;
                dialog->EndModal(answer);
                return;
            }
        }
    }
    int answer;
    int seen = 0;
    wxString title;
    wxRect rect;
};

bool CentredOn(const wxRect& inner, const wxRect& outer)
{
    const wxPoint a = inner.GetPosition() + inner.GetSize() / 2;
    const wxPoint b = outer.GetPosition() + outer.GetSize() / 2;
    return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2;
}

class MainRoadWindow : public MainWindowTest {
protected:

    MyFrame* NewFrame()
    {
        auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
        frame->StartUp(wxString());
        prompter.shown.clear();  // the welcome message of a first start
        return frame;
    }

    std::string TempProject() const { return config.file("ombrelix/.tmp.qvo"); }

    // A new project on the video, saved as path.
    void SaveNewProjectAs(MyFrame* frame, const std::string& path)
    {
        ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
        prompter.files = {path};
        ASSERT_TRUE(frame->SaveProjectAs());
    }

    // A project of the test video saved under that name, its window closed.
    std::string SavedProject(const char* name)
    {
        MyFrame* frame = NewFrame();
        const std::string saved = config.file(name);
        SaveNewProjectAs(frame, saved);
        EXPECT_TRUE(frame->Close());
        Pump(3);
        return saved;
    }

    // The program dies: the window goes without its close handler, and the project's file
    // (the temporary one unless named) and its log stay exactly as the edits left them
    // (the connection that closes with the window would fold the log into the file).
    void Die(MyFrame* frame, std::string project = std::string())
    {
        namespace fs = std::filesystem;
        const auto copy = fs::copy_options::overwrite_existing;
        if (project.empty())
            project = TempProject();
        ASSERT_TRUE(Exists(project + "-wal"));
        for (const char* suffix : {"", "-wal"})
            fs::copy_file(project + suffix, config.file(std::string("killed") + suffix), copy);
        frame->Destroy();
        Pump(3);
        for (const char* suffix : {"", "-wal"})
            fs::copy_file(config.file(std::string("killed") + suffix), project + suffix, copy);
    }

    // A key mask drawn on the canvas: the canvas sends the new mask, then its change. With
    // no project open (an earlier check failed) it fails the test instead of drawing.
    static void DrawMask(MyFrame* frame, int id, int f, float x, float y)
    {
        Player* player = frame->player;
        ASSERT_NE(player, nullptr);
        ASSERT_NE(frame->project, nullptr) << "no project to draw on";
        ASSERT_NE(frame->layerBuffers, nullptr);
        LayerBuffer* buffer = frame->layerBuffers->Find(id);
        ASSERT_NE(buffer, nullptr) << "no layer " << id;
        float xy[] = {x, y, x + 20, y, x + 20, y + 20, x, y + 20};
        frame->project->NewUndoStep();
        player->SendNewMask(id, f, new VertexList(buffer, xy, 4), false, false);
        player->SendMaskChanged(id, f, false, false);
    }

    // A 64 x 48 picture put on the clipboard, then Edit > Paste image.
    static void PastePicture(MyFrame* frame)
    {
        wxImage picture(64, 48);
        picture.SetRGB(wxRect(0, 0, 64, 48), 200, 30, 30);
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture)));
        wxTheClipboard->Close();
        Menu(frame, menu::PasteImage);
    }

    SessionMedia& media = SessionMedia::Get();
};

}  // namespace

TEST_F(MainRoadWindow, OpeningFromTheMenusSetsUpTheWindow)
{
    struct Case {
        const char* label;
        int menuId;
        std::string path;
        int frames;
        float rate;
        bool video;
    } cases[] = {
        {"video", menu::OpenVideo, media.video, SessionMedia::kFrames, 25.0f, true},
        {"sequence", menu::OpenSequence, media.sequenceFrame, 12, 25.0f, true},
        {"image", menu::OpenImage, media.image, 1, 1.0f, false},
    };
    MyFrame* frame = NewFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.files = {c.path};
        Menu(frame, c.menuId);
        Pump();
        EXPECT_TRUE(prompter.Messages().empty());
        EXPECT_EQ(frame->frameCount, c.frames);
        EXPECT_FLOAT_EQ(frame->mediaFrameRate, c.rate);
        EXPECT_EQ(frame->videoOpen, c.video);
        EXPECT_EQ(frame->imageOpen, !c.video);
        EXPECT_EQ(frame->projectPath, TempProject());
        EXPECT_NE(frame->GetTitle().Find(frame->mediaFileName), wxNOT_FOUND);
        EXPECT_NE(frame->GetTitle().Find(TempProject()), wxNOT_FOUND);
        EXPECT_TRUE(MenuEnabled(frame, menu::SaveAs));
        EXPECT_TRUE(MenuEnabled(frame, menu::CloseProject));
        EXPECT_TRUE(MenuEnabled(frame, menu::ViewSurface));
        EXPECT_FALSE(MenuEnabled(frame, menu::Save));  // nothing to save yet
        LayerManager* layers = frame->GetLayerManager();
        ASSERT_EQ(layers->GetRowCount(), 1);
        EXPECT_EQ(layers->GetItemAtRow(0)->GetName(), "Layer 1");
        EXPECT_EQ(layers->GetSelectedObjectId(), 1);
        EXPECT_TRUE(Exists(TempProject()));
        const std::string cfg = ReadText(ConfigFile());
        EXPECT_NE(cfg.find("lastProject=" + TempProject() + "\n"), std::string::npos) << cfg;
        EXPECT_EQ(cfg.find("projectClosedSatus"), std::string::npos) << cfg;
        EXPECT_EQ(frame->player->frameWidth, 160);
        // The brush is the chosen tool, its size pane shown, also after a project closed.
        EXPECT_TRUE(frame->GetPlayerContainer()->ToolsManager().GetPane("brushTB").IsShown());
        if (c.video)  // an image hides the time controls
            EXPECT_EQ(layers->fpsLabel->GetLabel(), wxString::Format(" %.1f fps", c.rate));

        Menu(frame, menu::CloseProject);
        EXPECT_EQ(layers->fpsLabel->GetLabel(), " --- fps");
        EXPECT_FALSE(frame->imageOpen || frame->videoOpen);
        EXPECT_EQ(frame->GetTitle(), "Ombrelix");
        EXPECT_FALSE(MenuEnabled(frame, menu::SaveAs));
        EXPECT_EQ(layers->GetRowCount(), 0);
        EXPECT_FALSE(Exists(TempProject()));
    }
}

TEST_F(MainRoadWindow, LayerExportsProposeTheNameOfTheFileLastOpenedOrSaved)
{
    MyFrame* frame = NewFrame();
    // Each export's chooser is cancelled: only the name it opened with matters.
    auto proposed = [&](int menuId) {
        prompter.files.clear();
        Menu(frame, menuId);
        return prompter.shown.empty() ? std::string() : prompter.shown.back().proposed;
    };
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    EXPECT_EQ(proposed(menu::ExportSwf), "clip.swf");
    EXPECT_EQ(proposed(menu::ExportXml), "clip.xml");

    const std::string saved = config.file("named work.qvo");
    prompter.files = {saved};
    Menu(frame, menu::SaveAs);
    ASSERT_EQ(frame->projectPath, saved);
    EXPECT_EQ(proposed(menu::ExportSwf), "named work.swf");

    Menu(frame, menu::CloseProject);
    prompter.files = {saved};
    Menu(frame, menu::OpenProject);
    ASSERT_TRUE(frame->videoOpen);
    EXPECT_EQ(proposed(menu::ExportSwf), "named work.swf");
    EXPECT_EQ(proposed(menu::ExportXml), "named work.xml");

    // Media opened afterwards names the exports again.
    prompter.files = {media.video};
    Menu(frame, menu::OpenVideo);
    ASSERT_TRUE(frame->videoOpen);
    EXPECT_EQ(proposed(menu::ExportXml), "clip.xml");
}

TEST_F(MainRoadWindow, AGifOpensAsAnImage)
{
    // OpenCV reads no GIF; the toolkit does.
    const std::string gif = config.file("still.gif");
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -i " + ShellQuote(media.image) + " " + ShellQuote(gif))
                              .c_str()),
              0);
    MyFrame* frame = NewFrame();
    prompter.files = {gif};
    Menu(frame, menu::OpenImage);
    EXPECT_TRUE(prompter.Messages().empty());
    EXPECT_TRUE(frame->imageOpen);
    EXPECT_EQ(frame->mediaWidth, 160);
    EXPECT_EQ(frame->player->frameWidth, 160);
}

TEST_F(MainRoadWindow, GoToFrameShowsTheClampedFrame)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    const int last = SessionMedia::kFrames - 1;
    for (const auto& [asked, shown] : std::vector<std::pair<int, int>>{{-5, 0}, {9, 9}, {last + 10, last}}) {
        EXPECT_EQ(frame->GoToFrame(asked), shown);
        EXPECT_EQ(frame->currentFrame, shown);
        EXPECT_EQ(frame->player->GetCurrentFrame(), shown);
        EXPECT_EQ(ReadFrameIndex(frame->player->workingFrame.data(), 160, 120), shown) << "asked " << asked;
    }
    // The seek strip and the layer panel send the same command.
    FrameCommandData data;
    data.frame = 4;
    frame->GetLayerManager()->SendGoToFrame(4);
    EXPECT_EQ(frame->currentFrame, 4);
    EXPECT_EQ(ReadFrameIndex(frame->player->workingFrame.data(), 160, 120), 4);
}

TEST_F(MainRoadWindow, PanelCommandsUndoRedoSaveAsAndReopen)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    LayerManager* layers = frame->GetLayerManager();
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 3, 10, 10));
    layers->SendAddLayer();
    ASSERT_EQ(layers->GetRowCount(), 2);
    EXPECT_EQ(layers->GetSelectedObjectId(), 2);
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 2, 5, 60, 40));
    const std::string edited = ModelSnapshot(frame->layerModel);
    EXPECT_TRUE(MenuEnabled(frame, menu::Save));

    // A new mask sent by the layer panel is not the canvas's: nothing changes.
    float xy[] = {1, 1, 9, 1, 9, 9};
    FrameCommandData foreign;
    foreign.layerId = 1;
    foreign.frame = 8;
    foreign.mask = new VertexList(frame->layerBuffers->Find(1), xy, 3);
    layers->GetHost()->DispatchCommand(FRAMECMD_MASK_DRAWN, foreign);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), edited);

    Menu(frame, menu::Undo);
    Menu(frame, menu::Undo);
    EXPECT_EQ(layers->GetRowCount(), 1);
    Menu(frame, menu::Redo);
    EXPECT_EQ(layers->GetRowCount(), 2);
    Menu(frame, menu::Redo);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), edited);

    // A setting changed in the panel travels with the project.
    PlayerContainer* panel = frame->GetPlayerContainer();
    panel->surfaceSlider->SetValue(53);
    wxCommandEvent none;
    panel->OnSurfaceSlider(none);
    frame->GoToFrame(7);
    // So does the zoom anchor: the frame pixel under a window point.
    frame->player->SetZoomAnchor(IntPoint{30, 20}, IntPoint{100, 80});

    const std::string saved = config.file("work.qvo");
    prompter.files = {saved};
    Menu(frame, menu::SaveAs);
    EXPECT_EQ(frame->projectPath, saved);
    EXPECT_FALSE(MenuEnabled(frame, menu::Save));
    EXPECT_NE(frame->GetTitle().Find(saved), wxNOT_FOUND);
    Menu(frame, menu::CloseProject);
    EXPECT_TRUE(prompter.shown.size() == 1u && prompter.shown[0].kind == "file");
    frame->player->SetZoomAnchor(IntPoint{0, 0}, IntPoint{0, 0});

    prompter.files = {saved};
    Menu(frame, menu::OpenProject);
    EXPECT_TRUE(frame->videoOpen);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), edited);
    EXPECT_EQ(layers->GetRowCount(), 2);
    EXPECT_EQ(frame->currentFrame, 7);
    EXPECT_EQ(frame->player->GetAlphaPercent(), 53);
    EXPECT_EQ(frame->player->GetPointerPixel().x, 30);
    EXPECT_EQ(frame->player->GetPointerPixel().y, 20);
    EXPECT_EQ(frame->player->GetPointerWindow().x, 100);
    EXPECT_EQ(frame->player->GetPointerWindow().y, 80);
    EXPECT_EQ(frame->player->settings.currentTool, TOOL_BRUSH);
    EXPECT_EQ(layers->GetSelectedObjectId(), 2);
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST_F(MainRoadWindow, AnUncleanEndOffersRecovery)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 6, 30, 30));
    Menu(frame, menu::Undo);
    const std::string expected = ModelSnapshot(frame->layerModel);
    // The window goes without its close handler, as when the program dies.
    frame->Destroy();
    Pump(3);
    ASSERT_TRUE(Exists(TempProject()));

    prompter.shown.clear();
    prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::No};
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    EXPECT_FALSE(frame->PreviousRunEndedCleanly());
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, "\nDo you want to recover the project that was not saved properly?\n");
    EXPECT_EQ(prompter.shown[1].text, "Your project was not saved yet.\nDo you want to save it now?");
    EXPECT_TRUE(frame->videoOpen);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), expected);

    // Closing the window: Cancel keeps everything and writes no clean-close mark.
    const std::string before = ReadText(ConfigFile());
    prompter.answers = {Prompter::Answer::Cancel};
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 9, 40, 40));
    EXPECT_FALSE(frame->Close());
    EXPECT_TRUE(frame->videoOpen);
    EXPECT_EQ(ReadText(ConfigFile()), before);
    // No: the mark goes in and the temporary project with it, so nothing is offered.
    prompter.answers = {Prompter::Answer::No};
    EXPECT_TRUE(frame->Close());
    Pump(3);
    const std::string cfg = ReadText(ConfigFile());
    EXPECT_NE(cfg.find("projectClosedSatus=OK"), std::string::npos) << cfg;
    EXPECT_FALSE(Exists(TempProject()));
    prompter.shown.clear();
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MainRoadWindow, ExitFromTheMenuHonoursCancel)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
    const std::string config = ReadText(ConfigFile());
    struct Case {
        const char* label;
        std::deque<Prompter::Answer> answers;
    } cases[] = {
        {"Cancel", {Prompter::Answer::Cancel}},
        {"Yes, then no file chosen", {Prompter::Answer::Yes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.shown.clear();
        prompter.answers = c.answers;
        Menu(frame, wxID_EXIT);
        Pump(2);
        ASSERT_TRUE(StillOpen(frame));
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown[0].text, "Do you want to save your project?");
        EXPECT_TRUE(frame->videoOpen);
        EXPECT_NE(frame->project, nullptr);
        EXPECT_TRUE(Exists(TempProject()));
        EXPECT_EQ(ReadText(ConfigFile()), config);  // no clean-close mark
    }
    // No: the work is dropped, the mark goes in and the window closes.
    prompter.answers = {Prompter::Answer::No};
    Menu(frame, wxID_EXIT);
    EXPECT_FALSE(StillOpen(frame));
    Pump(3);
    EXPECT_NE(ReadText(ConfigFile()).find("projectClosedSatus=OK"), std::string::npos);
    EXPECT_FALSE(Exists(TempProject()));
}

TEST_F(MainRoadWindow, NoThatCannotDropTheEditsKeepsTheProjectOpenWhateverAsked)
{
    // A named project with an edit in its file's journal, then the disk fills and another
    // edit waits in memory. No to the save question cannot empty the journal: whichever
    // command asked, the user is told once and the window keeps the project as it was,
    // nothing else opened in its place.
    FullDisk disk;   // before the project: its file is written through it
    MyFrame* frame = NewFrame();
    const std::string named = config.file("kept open.qvo");
    ASSERT_NO_FATAL_FAILURE(SaveNewProjectAs(frame, named));
    const std::string lastSave = ModelSnapshot(frame->layerModel);
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
    disk.Fill();
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 4, 30, 30));
    const std::string shown = ModelSnapshot(frame->layerModel);
    const wxString title = frame->GetTitle();
    const std::string other = config.file("other.qvo");
    std::filesystem::copy_file(named, other);
    auto dropped = [frame](const std::string& path) {
        return [frame, path] {
            auto* files = new wxString[1]{wxString::FromUTF8(path)};
            wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
            frame->GetEventHandler()->ProcessEvent(drop);
        };
    };
    auto chosen = [&](int menuId, const std::string& path) {
        return [&, menuId, path] {
            prompter.files = {path};
            Menu(frame, menuId);
        };
    };
    const struct Case {
        const char* label;
        std::function<void()> ask;
    } cases[] = {
        {"quitting", [frame] { Menu(frame, wxID_EXIT); }},
        {"closing the project", [frame] { Menu(frame, menu::CloseProject); }},
        {"opening a video", chosen(menu::OpenVideo, media.video)},
        {"opening a project", chosen(menu::OpenProject, other)},
        {"dropping a video", dropped(media.video)},
        {"dropping a project", dropped(other)},
    };
    const std::string told = "Problem with the project file\n" + std::string(std::strerror(ENOSPC)) +
                             "\n\nThe changes made since the last save could not be dropped, so the project stays "
                             "open.\nTry again once its file can be written, or save the project in another place.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.shown.clear();
        prompter.answers = {Prompter::Answer::No};
        c.ask();
        Pump(2);
        ASSERT_TRUE(StillOpen(frame));
        EXPECT_EQ(prompter.Messages(), std::vector<std::string>{told});
        EXPECT_TRUE(frame->videoOpen);
        EXPECT_EQ(frame->projectPath, wxString::FromUTF8(named));
        EXPECT_EQ(frame->GetTitle(), title);
        EXPECT_EQ(ModelSnapshot(frame->layerModel), shown);
        EXPECT_TRUE(MenuEnabled(frame, menu::Save));
    }

    // Once there is room, No drops the edits and the file holds the last save.
    disk.Free();
    prompter.shown.clear();
    prompter.answers = {Prompter::Answer::No};
    Menu(frame, menu::CloseProject);
    EXPECT_TRUE(prompter.Messages().empty());
    EXPECT_FALSE(frame->videoOpen);
    ASSERT_TRUE(frame->OpenProject(wxString::FromUTF8(named)));
    EXPECT_EQ(ModelSnapshot(frame->layerModel), lastSave);
    prompter.answers = {Prompter::Answer::No};
    EXPECT_TRUE(frame->Close());
    Pump(3);
}

TEST_F(MainRoadWindow, RecoveredWorkStaysUnsavedAndComesBackAsShown)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    PlayerContainer* panel = frame->GetPlayerContainer();
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
    frame->GoToFrame(17);
    panel->vertexSlider->SetValue(5);
    wxCommandEvent none;
    panel->OnVertexSlider(none);
    const int method = panel->trackingChoice->GetValue();
    const wxString vertexText = panel->vertexSlider->GetValueText();
    Pump(2);  // the window is idle once: what it shows is in the file
    const std::string expected = ModelSnapshot(frame->layerModel);
    frame->Destroy();  // the program dies
    Pump(3);

    // Recovered, and not saved when asked the first time.
    prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::No};
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    ASSERT_TRUE(frame->videoOpen);
    panel = frame->GetPlayerContainer();
    EXPECT_EQ(ModelSnapshot(frame->layerModel), expected);
    EXPECT_EQ(frame->currentFrame, 17);
    EXPECT_EQ(frame->player->GetCurrentFrame(), 17);
    EXPECT_EQ(panel->trackingChoice->GetValue(), method);
    EXPECT_EQ(frame->player->settings.trackingMode, method);
    EXPECT_EQ(panel->vertexSlider->GetValueText(), vertexText);
    EXPECT_EQ(frame->player->GetVertexRadius(), 5);
    EXPECT_TRUE(MenuEnabled(frame, menu::Save));
    // The hidden temporary project is never a recent project.
    EXPECT_EQ(frame->GetRecentProjects()->GetCount(), 0u);
    frame->SaveConfig(false);
    EXPECT_EQ(ReadText(ConfigFile()).find("recentProject="), std::string::npos);

    // Leaving asks again; Cancel keeps all of it.
    prompter.shown.clear();
    prompter.answers = {Prompter::Answer::Cancel};
    Menu(frame, wxID_EXIT);
    Pump(2);
    ASSERT_TRUE(StillOpen(frame));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Do you want to save your project?");
    EXPECT_TRUE(Exists(TempProject()));

    // Yes saves it under a name before the window goes.
    const std::string saved = config.file("recovered.qvo");
    prompter.answers = {Prompter::Answer::Yes};
    prompter.files = {saved};
    Menu(frame, wxID_EXIT);
    EXPECT_FALSE(StillOpen(frame));
    Pump(3);
    ASSERT_TRUE(Exists(saved));
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString::FromUTF8(saved));
    ASSERT_TRUE(frame->videoOpen);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), expected);
    EXPECT_EQ(frame->currentFrame, 17);
}

TEST_F(MainRoadWindow, AnUncleanEndAfterSaveAsOffersTheNamedProjectBack)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
    const std::string saved = config.file("named.qvo");
    prompter.files = {saved};
    Menu(frame, menu::SaveAs);
    ASSERT_EQ(frame->projectPath, saved);
    // Edits after Save As go into the named file; then the program dies.
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 6, 30, 30));
    frame->GoToFrame(6);
    const std::string expected = ModelSnapshot(frame->layerModel);
    frame->Destroy();
    Pump(3);

    prompter.shown.clear();
    prompter.answers = {Prompter::Answer::Yes};
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "\nDo you want to recover the project that was not saved properly?\n");
    EXPECT_EQ(frame->projectPath, saved);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), expected);
    frame->Destroy();
    Pump(3);
}

TEST_F(MainRoadWindow, CancellingTheChooserKeepsTheOpenProject)
{
    MyFrame* frame = NewFrame();
    const std::string project = config.file("kept.qvo");
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    prompter.files = {project};
    ASSERT_TRUE(frame->SaveProjectAs());
    int maskFrame = 3;
    for (int id : {menu::OpenVideo, menu::OpenImage, menu::OpenSequence, menu::OpenProject}) {
        SCOPED_TRACE(id);
        ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, maskFrame++, 10, 10));
        const std::string shown = ModelSnapshot(frame->layerModel);
        const wxString title = frame->GetTitle();
        // No to saving, then no file chosen: nothing is dropped or closed.
        prompter.shown.clear();
        prompter.answers = {Prompter::Answer::No};
        Menu(frame, id);
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[1].kind, "file");
        EXPECT_TRUE(frame->videoOpen);
        EXPECT_EQ(frame->GetTitle(), title);
        EXPECT_EQ(ModelSnapshot(frame->layerModel), shown);
        EXPECT_TRUE(MenuEnabled(frame, menu::Save));
        // Undo still reaches the edit: its journal was kept.
        Menu(frame, menu::Undo);
        EXPECT_NE(ModelSnapshot(frame->layerModel), shown);
        Menu(frame, menu::Redo);
        EXPECT_EQ(ModelSnapshot(frame->layerModel), shown);
        // Saved meanwhile with Yes, then no file chosen: still open, now saved.
        prompter.answers = {Prompter::Answer::Yes};
        Menu(frame, id);
        EXPECT_TRUE(frame->videoOpen);
        EXPECT_EQ(frame->projectPath, project);
        EXPECT_FALSE(MenuEnabled(frame, menu::Save));
    }
    // A file chosen after No: the edit is dropped and the other file opens.
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 9, 10, 10));
    prompter.answers = {Prompter::Answer::No};
    prompter.files = {project};
    Menu(frame, menu::OpenProject);
    ASSERT_TRUE(frame->videoOpen);
    ASSERT_NE(frame->layerModel, nullptr);
    EXPECT_EQ(frame->layerModel->GetMaskPolygon(1, 9), nullptr);
    EXPECT_NE(frame->layerModel->GetMaskPolygon(1, 6), nullptr);
}

TEST_F(MainRoadWindow, LoadingAMaskFromAFileIsOneUndoStep)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
    const std::string before = ModelSnapshot(frame->layerModel);
    // A black square on white paper.
    wxImage page(frame->mediaWidth, frame->mediaHeight);
    page.SetRGB(wxRect(0, 0, frame->mediaWidth, frame->mediaHeight), 255, 255, 255);
    page.SetRGB(wxRect(20, 20, 30, 30), 0, 0, 0);
    const std::string drawing = config.file("drawing.png");
    ASSERT_TRUE(page.SaveFile(wxString::FromUTF8(drawing), wxBITMAP_TYPE_PNG));

    // Into a frame without a mask: undo takes back the import and nothing before it.
    frame->GoToFrame(5);
    prompter.files = {drawing};
    Menu(frame, menu::MaskLoad);
    ASSERT_NE(frame->layerModel->GetMaskPolygon(1, 5), nullptr);
    Menu(frame, menu::Undo);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), before);
    Menu(frame, menu::Redo);
    EXPECT_NE(frame->layerModel->GetMaskPolygon(1, 5), nullptr);

    // With no layer selected the command does nothing.
    Menu(frame, menu::Undo);
    frame->GetLayerManager()->DeselectAll();
    frame->GoToFrame(7);
    prompter.files = {drawing};
    Menu(frame, menu::MaskLoad);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), before);
    EXPECT_EQ(frame->layerBuffers->Find(-1), nullptr);
    EXPECT_TRUE(prompter.Messages().empty());
}

// Edit > Undo while a rotation waits for its second click: the rotation is given up
// before the step is undone, and that click then records nothing.
TEST_F(MainRoadWindow, UndoInTheMiddleOfARotationGivesTheRotationUpFirst)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 0, 10, 10));
    const std::string before = ModelSnapshot(frame->layerModel);
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 0, 30, 30));   // a second step on the same frame
    Player* player = frame->player;
    player->LoadFrameMasks(0);
    auto mouse = [&](wxEventType type, int x, int y, bool leftDown) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(player->Geometry().FrameToWindowX(x), player->Geometry().FrameToWindowY(y)));
        event.m_leftDown = leftDown;
        event.SetEventObject(player);
        player->GetEventHandler()->ProcessEvent(event);
    };
    player->settings.currentTool = TOOL_ROTATION;
    mouse(wxEVT_LEFT_DOWN, 40, 40, true);
    mouse(wxEVT_LEFT_UP, 40, 40, false);
    mouse(wxEVT_MOTION, 80, 40, false);
    mouse(wxEVT_MOTION, 80, 70, false);
    ASSERT_TRUE(player->tools.rotating);

    Menu(frame, menu::Undo);
    EXPECT_FALSE(player->tools.rotating);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), before);
    // The canvas holds the mask as the undo left it at once; the status bar shows it by
    // the next idle time.
    const VertexList* mask = frame->layerModel->GetMaskPolygon(1, 0);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(player->selectedMask, mask);
    Pump();
    const BoundingBox box = mask->GetBoundingBox();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(2),
              wxString::Format(" x=%d  y=%d  w=%d  h=%d  v=%d", box.xMin, box.yMin, box.xMax - box.xMin + 1,
                               box.yMax - box.yMin + 1, mask->GetCount()));
    const int cursor = frame->project->historyCursor();
    mouse(wxEVT_LEFT_DOWN, 90, 80, true);
    mouse(wxEVT_LEFT_UP, 90, 80, false);
    EXPECT_EQ(frame->project->historyCursor(), cursor);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), before);
}

// M pressed while a brush stroke is drawn on a frame without a mask, then the button let
// go: the key reaches the canvas as the move tool's toggle, which gives the stroke up
// first. Nothing of it stays on screen, in the journal or in the saved file.
TEST_F(MainRoadWindow, AToolKeyDuringAStrokeGivesTheStrokeUpFirst)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    const std::string before = ModelSnapshot(frame->layerModel);
    Player* player = frame->player;
    player->LoadFrameMasks(0);
    ASSERT_EQ(player->settings.currentTool, TOOL_BRUSH);
    auto mouse = [&](wxEventType type, int x, int y, bool leftDown) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(player->Geometry().FrameToWindowX(x), player->Geometry().FrameToWindowY(y)));
        event.m_leftDown = leftDown;
        event.SetEventObject(player);
        player->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, 40, 40, true);
    mouse(wxEVT_MOTION, 60, 40, true);
    mouse(wxEVT_MOTION, 80, 40, true);
    ASSERT_TRUE(frame->layerModel->HasMask(1, 0));   // the stroke's mask, made at the press
    const int top = frame->project->historyTop();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'M';
    key.SetEventObject(player);
    player->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(player->settings.currentTool, TOOL_MOVE_RESIZE);
    mouse(wxEVT_MOTION, 90, 45, true);
    mouse(wxEVT_LEFT_UP, 90, 45, false);
    Pump(2);

    EXPECT_EQ(ModelSnapshot(frame->layerModel), before);
    EXPECT_LE(frame->project->historyTop(), top);
    player->LoadFrameMasks(0);
    EXPECT_EQ(player->selectedMask, nullptr);
    const std::string saved = config.file("stroke.qvo");
    prompter.files = {saved};
    ASSERT_TRUE(frame->SaveProjectAs());
    Menu(frame, menu::CloseProject);
    prompter.files = {saved};
    Menu(frame, menu::OpenProject);
    ASSERT_TRUE(frame->videoOpen);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), before);
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST_F(MainRoadWindow, APastedPictureGoesThroughAPrivateFile)
{
    // Another user's link where a shared, fixed name would be.
    TempDir shared("ombrelix-shared-tmp");
    const std::string victim = shared.file("victim.txt");
    std::ofstream(victim) << "keep";
    const std::string planted = shared.file("ombrelix_paste.png");
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", shared.path().c_str(), 1);

    MyFrame* frame = NewFrame();
    PastePicture(frame);
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");

    EXPECT_TRUE(frame->imageOpen);
    EXPECT_TRUE(frame->pastedImage);
    EXPECT_EQ(frame->mediaWidth, 64);
    EXPECT_EQ(ReadText(victim), "keep");
    // Nothing is left behind: only the planted link and its target remain.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(shared.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"ombrelix_paste.png", "victim.txt"}));

    // The picture is the project's media: it stays, private, while the project is open,
    // so that a run that dies leaves it for the recovery; closing the project removes it.
    ASSERT_NE(frame->project, nullptr);
    const std::filesystem::path pasted = frame->project->GetVideoPath();
    ASSERT_TRUE(std::filesystem::is_regular_file(pasted)) << pasted;
    EXPECT_EQ(std::filesystem::status(pasted.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    prompter.answers = {Prompter::Answer::No};
    Menu(frame, menu::CloseProject);
    EXPECT_FALSE(frame->imageOpen);
    EXPECT_FALSE(std::filesystem::exists(pasted));
}

TEST_F(MainRoadWindow, AForcedCloseKeepsThePastedPictureOfTheWorkItLeaves)
{
    MyFrame* frame = NewFrame();
    PastePicture(frame);
    ASSERT_TRUE(frame->pastedImage);
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 0, 10, 10));
    const std::string pasted = frame->project->GetVideoPath();

    // A close that cannot be refused (the desktop session ends) and Cancel to saving:
    // the work stays for the next start, and so does the picture it is drawn on.
    prompter.answers = {Prompter::Answer::Cancel};
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, frame->GetId());
    close.SetEventObject(frame);
    close.SetCanVeto(false);
    frame->GetEventHandler()->ProcessEvent(close);
    Pump(3);
    EXPECT_TRUE(Exists(TempProject()));
    EXPECT_TRUE(Exists(pasted));
}

TEST_F(MainRoadWindow, TheSeekStripReachesEveryFrame)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    Strip* strip = frame->GetPlayerContainer()->strip;
    const int width = strip->GetClientSize().GetWidth();
    ASSERT_GT(width, SessionMedia::kFrames);
    auto click = [&](int x) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.m_x = x;
        down.m_y = 20;
        down.m_leftDown = true;
        down.SetEventObject(strip);
        strip->GetEventHandler()->ProcessEvent(down);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.m_x = x;
        up.m_y = 20;
        strip->GetEventHandler()->ProcessEvent(up);
        return frame->currentFrame;
    };
    EXPECT_EQ(click(width - 1), SessionMedia::kFrames - 1);
    EXPECT_EQ(frame->player->GetCurrentFrame(), SessionMedia::kFrames - 1);
    EXPECT_EQ(click(0), 0);
    EXPECT_EQ(click(width / 2), (width / 2) * SessionMedia::kFrames / width);
}

TEST_F(MainRoadWindow, DialogsCarryTheProgramsNameCentredOnTheWindow)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
    frame->Destroy();  // the program dies
    Pump(3);

    // The next start asks with the toolkit's dialogs: the recovery question first.
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr);
    {
        DialogAnswerer no(wxID_NO);
        frame->StartUp(wxString());
        EXPECT_EQ(no.seen, 2);  // then the message that says where the work is kept
        EXPECT_EQ(no.title, "Ombrelix");
        EXPECT_TRUE(CentredOn(no.rect, frame->GetScreenRect())) << no.rect.x << "," << no.rect.y;
    }
    struct Case {
        const char* label;
        std::function<void()> show;
        const char* title;
    } cases[] = {
        {"message", [&] { frame->GetPrompter().Message("Cannot open the file", "Message"); }, "Ombrelix"},
        {"question", [&] { frame->GetPrompter().Question("Open it?", std::string(), false); }, "Ombrelix"},
        {"save question", [&] { frame->GetPrompter().Question("Save?", "Confirmation", true); }, "Confirmation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DialogAnswerer answer(wxID_CANCEL);
        c.show();
        EXPECT_EQ(answer.seen, 1);
        EXPECT_EQ(answer.title, c.title);
        EXPECT_TRUE(CentredOn(answer.rect, frame->GetScreenRect()));
    }
}

TEST_F(MainRoadWindow, BadInputsGiveAMessageAndAnEmptyWindow)
{
    MyFrame* frame = NewFrame();
    // One message each, naming the file, and why when the libraries say.
    const std::string invalid = "\n\n(Invalid data found when processing input)";
    const std::string missing = config.file("missing.avi");
    struct Case {
        const char* label;
        int menuId;
        std::string path;
        std::string message;
    } cases[] = {
        {"undecodable video", menu::OpenVideo, media.text, "Cannot open the video file\n" + media.text + invalid},
        {"text as an image", menu::OpenImage, media.text, "Cannot open the image file\n" + media.text},
        {"text as a sequence", menu::OpenSequence, media.text, "Cannot open the image sequence\n" + media.text},
        {"a video that is not there", menu::OpenVideo, missing,
         "Cannot open the video file\n" + missing + "\n\n(No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.shown.clear();
        prompter.files = {c.path};
        Menu(frame, c.menuId);
        EXPECT_EQ(prompter.Messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(frame->imageOpen || frame->videoOpen);
        EXPECT_EQ(frame->project, nullptr);
        EXPECT_FALSE(Exists(TempProject()));
    }
    // A dropped file that is neither media nor a project.
    prompter.shown.clear();
    auto* files = new wxString[1]{wxString::FromUTF8(media.text)};
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
    frame->GetEventHandler()->ProcessEvent(drop);
    EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Cannot open the file\n" + media.text + invalid});
    EXPECT_TRUE(Exists(media.text));

    // A file that is no project, from the menu: why, once, with its name.
    const std::string corrupt = config.file("corrupt.qvo");
    std::ofstream(corrupt) << "not a project";
    prompter.shown.clear();
    prompter.files = {corrupt};
    Menu(frame, menu::OpenProject);
    EXPECT_EQ(prompter.Messages(),
              std::vector<std::string>{"Problem when opening the project file\n" + corrupt +
                                       "\n\nThis file is not an Ombrelix project.\nIt cannot be opened"});
    EXPECT_FALSE(frame->imageOpen || frame->videoOpen);
    EXPECT_TRUE(Exists(corrupt));

    // The same files dropped: named as projects, they are told they are none (whatever the
    // case of their extension), not tried as media.
    const std::string empty = config.file("empty.QVO");
    std::ofstream{empty};
    struct Dropped {
        std::string path;
        const char* why;
    } dropped[] = {{corrupt, "This file is not an Ombrelix project."},
                   {empty, "This file is empty: it is not an Ombrelix project."}};
    for (const Dropped& d : dropped) {
        SCOPED_TRACE(d.path);
        prompter.shown.clear();
        auto* names = new wxString[1]{wxString::FromUTF8(d.path)};
        wxDropFilesEvent dropProject(wxEVT_DROP_FILES, 1, names);
        frame->GetEventHandler()->ProcessEvent(dropProject);
        EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Problem when opening the project file\n" + d.path +
                                                                "\n\n" + d.why + "\nIt cannot be opened"});
        EXPECT_FALSE(frame->imageOpen || frame->videoOpen);
        EXPECT_TRUE(Exists(d.path));
    }
}

TEST_F(MainRoadWindow, UndoneLayerDeletionComesBackAtItsRow)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    LayerManager* layers = frame->GetLayerManager();
    layers->SendAddLayer();
    layers->SendAddLayer();
    auto rowsFollowTheModel = [&] {
        ASSERT_EQ(layers->GetRowCount(), frame->layerModel->GetLayerCount());
        for (int row = 0; row < layers->GetRowCount(); ++row)
            EXPECT_EQ(frame->layerModel->GetLayerAtDepth(row), layers->GetObjectIdAtRow(row)) << "row " << row;
    };
    rowsFollowTheModel();
    const std::string before = ModelSnapshot(frame->layerModel);

    layers->SelectLayer(2);
    FrameCommandData select;
    select.layerId = 2;
    frame->DispatchCommand(FRAMECMD_SELECT_LAYER, select, CommandSender::LayerPanel);
    layers->SendDeleteLayer();
    EXPECT_EQ(layers->GetRowCount(), 2);
    rowsFollowTheModel();
    Menu(frame, menu::Undo);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), before);
    rowsFollowTheModel();
    Menu(frame, menu::Redo);
    rowsFollowTheModel();
    // Ids are not reused: the next layer continues after the highest one.
    layers->SendAddLayer();
    EXPECT_NE(frame->layerModel->FindLayer(4), nullptr);
    rowsFollowTheModel();
}

TEST_F(MainRoadWindow, UndoAndRedoOfABulkChangeDrawOnlyWhereTheyEnd)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    LayerManager* layers = frame->GetLayerManager();
    const int id = layers->GetSelectedObjectId();
    ASSERT_NE(id, -1);
    for (int f = 0; f < SessionMedia::kFrames; ++f)
        ASSERT_NO_FATAL_FAILURE(DrawMask(frame, id, f, 10.0f + f, 10));
    layers->SendAddLayer();  // a second row, below the first
    const std::string whole = ModelSnapshot(frame->layerModel);
    layers->SelectLayer(id);
    FrameCommandData select;
    select.layerId = id;
    frame->DispatchCommand(FRAMECMD_SELECT_LAYER, select, CommandSender::LayerPanel);
    layers->SendDeleteLayer();
    const std::string removed = ModelSnapshot(frame->layerModel);
    Pump();

    // Every paint of the main window's parts, counted apart while a walk runs, the
    // windows destroyed meanwhile (the Effects page rebuilds its controls each time it is
    // shown a layer), the canvas's paints and the sizes given to the whole window.
    struct PaintCount : wxEventFilter {
        PaintCount(wxWindow* top_, wxWindow* canvas_) : top(top_), canvas(canvas_) { wxEvtHandler::AddFilter(this); }
        ~PaintCount() override { wxEvtHandler::RemoveFilter(this); }
        int FilterEvent(wxEvent& event) override
        {
            auto* w = dynamic_cast<wxWindow*>(event.GetEventObject());
            if (!w || wxGetTopLevelParent(w) != top)
                return Event_Skip;
            if (event.GetEventType() == wxEVT_PAINT) {
                ++(walking ? during : after);
                if (w == canvas)
                    ++canvasPaints;
                // The notebook's tabs and the tracking slider show nothing an undo changes.
                if (dynamic_cast<wxAuiTabCtrl*>(w) || dynamic_cast<MyChoiceSlider*>(w))
                    ++unchangedPaints;
            }
            if (event.GetEventType() == wxEVT_DESTROY && walking)
                ++destroyed;
            if (event.GetEventType() == wxEVT_SIZE && w == top)
                ++topSized;
            return Event_Skip;
        }
        wxWindow* top;
        wxWindow* canvas;
        bool walking = false;
        int during = 0, after = 0, destroyed = 0, canvasPaints = 0, topSized = 0, unchangedPaints = 0;
    } paints(frame, frame->player);
    // What showing one layer costs: the Effects page rebuilt once.
    paints.walking = true;
    FrameCommandData other;
    other.layerId = frame->layerModel->GetLayerAtDepth(0);
    frame->DispatchCommand(FRAMECMD_SELECT_LAYER, other, CommandSender::LayerPanel);
    paints.walking = false;
    const int oneRebuild = paints.destroyed;
    ASSERT_GT(oneRebuild, 0);

    struct Case {
        const char* label;
        int command;
        const std::string& model;
    };
    const Case cases[] = {{"undo of the removal", menu::Undo, whole}, {"redo of the removal", menu::Redo, removed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        paints.during = paints.after = paints.destroyed = paints.canvasPaints = paints.topSized = paints.unchangedPaints = 0;
        paints.walking = true;
        Menu(frame, c.command);
        paints.walking = false;
        EXPECT_EQ(paints.during, 0);
        // Shown once, after the walk (a removal also empties the page before).
        EXPECT_LE(paints.destroyed, 2 * oneRebuild);
        Pump();
        EXPECT_GT(paints.after, 0);
        // A row made again is laid out in the layer panel alone: the whole window keeps its
        // layout, and the canvas is drawn once.
        EXPECT_EQ(paints.topSized, 0);
        EXPECT_EQ(paints.canvasPaints, 1);
        // What the walk left alone is not drawn again: the window is never frozen, which
        // would draw it all again when let go, first filling what it shows anew with black.
        EXPECT_EQ(paints.unchangedPaints, 0);
        EXPECT_EQ(ModelSnapshot(frame->layerModel), c.model);
        ASSERT_EQ(layers->GetRowCount(), frame->layerModel->GetLayerCount());
        for (int row = 0; row < layers->GetRowCount(); ++row)
            EXPECT_EQ(layers->GetObjectIdAtRow(row), frame->layerModel->GetLayerAtDepth(row)) << "row " << row;
        int headers = 0;
        for (wxWindow* child : layers->layerDisplay->GetChildren())
            if (dynamic_cast<Header*>(child) && child->IsShown())
                ++headers;
        EXPECT_EQ(headers, layers->GetRowCount());
        EXPECT_FALSE(frame->IsFrozen());
        EXPECT_FALSE(layers->IsFrozen());
    }
}

TEST_F(MainRoadWindow, DeletingTheRowsSelectedMasksActsOnThePanelsRange)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    LayerManager* layers = frame->GetLayerManager();
    const int id = layers->GetSelectedObjectId();
    ASSERT_NE(id, -1);
    for (int f : {2, 3, 5, 8})
        ASSERT_NO_FATAL_FAILURE(DrawMask(frame, id, f, 10, 10));
    // A range dragged in the rows, then the rows' menu entry.
    layers->SetSelection(6, 3);
    prompter.answers.push_back(Prompter::Answer::Yes);
    wxCommandEvent remove(wxEVT_MENU, MASKROW_MENU_DELETE_SELECTED);
    layers->vopDisplay->GetEventHandler()->ProcessEvent(remove);
    for (const auto& [f, held] : std::vector<std::pair<int, bool>>{{2, true}, {3, false}, {5, false}, {8, true}})
        EXPECT_EQ(frame->layerModel->HasMask(id, f), held) << "frame " << f;
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().caption, "Confirmation");

    // Undone, the masks are back in the model and on the canvas of the frame shown.
    Menu(frame, menu::Undo);
    Pump();
    for (int f : {2, 3, 5, 8})
        EXPECT_TRUE(frame->layerModel->HasMask(id, f)) << "frame " << f;
    ASSERT_TRUE(frame->currentFrame == 3 || frame->currentFrame == 5) << frame->currentFrame;
    EXPECT_EQ(frame->player->frameMasks.LastFrame(), frame->currentFrame);
    EXPECT_EQ(frame->player->frameMasks.Count(), 1);
}

TEST_F(MainRoadWindow, AProjectNamedOnTheCommandLineOpensWithoutQuestions)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    const std::string saved = config.file("named.qvo");
    prompter.files = {saved};
    ASSERT_TRUE(frame->SaveProjectAs());
    frame->Destroy();  // an unclean end: recovery would be offered without the argument
    Pump(3);

    prompter.shown.clear();
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString::FromUTF8(saved));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(frame->videoOpen);
    EXPECT_EQ(frame->projectPath, saved);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "");  // the opening prompt is gone
}

TEST_F(MainRoadWindow, AMediaFileOnTheCommandLineOpensAsADroppedFileWould)
{
    const std::filesystem::path video(media.video);
    const std::filesystem::path here = std::filesystem::current_path();
    struct Case {
        const char* label;
        std::string argument;
        std::vector<std::string> messages;
        bool opens;
    } cases[] = {
        {"a video", media.video, {}, true},
        {"a video named from its folder", video.filename().string(), {}, true},
        {"neither media nor a project", media.text,
         {"Cannot open the file\n" + media.text + "\n\n(Invalid data found when processing input)"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::current_path(video.parent_path());
        prompter.shown.clear();
        auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
        frame->StartUp(wxString::FromUTF8(c.argument));
        std::filesystem::current_path(here);
        EXPECT_EQ(prompter.Messages(), c.messages);
        EXPECT_EQ(frame->videoOpen, c.opens);
        if (c.opens) {
            EXPECT_EQ(frame->Session().mediaPath, media.video);
            EXPECT_EQ(frame->projectPath, TempProject());
        }
        EXPECT_TRUE(frame->Close());
        Pump(3);
    }
}

TEST_F(MainRoadWindow, AMediaFileOnTheCommandLineOffersBackWorkLeftByAnUncleanEnd)
{
    // Work left in the temporary project by a run that died.
    auto dieWithAMask = [&] {
        MyFrame* frame = NewFrame();
        EXPECT_TRUE(frame->CreateProjectFromMedia(2, media.video));
        EXPECT_NO_FATAL_FAILURE(DrawMask(frame, 1, 3, 10, 10));
        const std::string edited = ModelSnapshot(frame->layerModel);
        frame->Destroy();
        Pump(3);
        return edited;
    };
    const std::string edited = dieWithAMask();
    const std::string recover = "\nDo you want to recover the project that was not saved properly?\n";

    // Taken back, the work is guarded by the save question before the clip would replace
    // it: Cancel keeps it open.
    prompter.shown.clear();
    prompter.answers = {Prompter::Answer::Yes, Prompter::Answer::No, Prompter::Answer::Cancel};
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString::FromUTF8(media.video));
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown[0].text, recover);
    EXPECT_EQ(prompter.shown.size(), 3u);
    EXPECT_TRUE(frame->videoOpen);
    EXPECT_EQ(ModelSnapshot(frame->layerModel), edited);
    frame->Destroy();
    Pump(3);

    // Declined, the clip opens as a new project and the work goes aside.
    prompter.shown.clear();
    prompter.answers = {Prompter::Answer::No};
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString::FromUTF8(media.video));
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, recover);
    EXPECT_EQ(prompter.shown[1].text, KeptIn(config.file("ombrelix/unsaved-1.qvo")));
    EXPECT_TRUE(frame->videoOpen);
    EXPECT_FALSE(frame->layerModel->HasMask(1, 3));
    frame->Destroy();
    Pump(3);
}

TEST_F(MainRoadWindow, DecliningRecoverySetsTheWorkAsideAndSaysWhere)
{
    const std::string recover = "\nDo you want to recover the project that was not saved properly?\n";
    const std::string aside = config.file("ombrelix/unsaved-1.qvo");
    const struct Case {
        const char* label;
        bool videoOnCommandLine;  // else no argument, then File > Open video
    } cases[] = {{"a video on the command line", true}, {"no argument, then File > Open video", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Tracked masks in a new project, then the program dies.
        MyFrame* frame = NewFrame();
        ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
        for (int f = 2; f < 8; ++f)
            ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, f, 5.0f + f, 10));
        const std::string edited = ModelSnapshot(frame->layerModel);
        Die(frame);

        // No (Escape gives No as well).
        prompter.shown.clear();
        prompter.answers = {Prompter::Answer::No};
        prompter.files = {media.video};
        frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
        frame->StartUp(c.videoOnCommandLine ? wxString::FromUTF8(media.video) : wxString());
        if (!c.videoOnCommandLine) {
            EXPECT_FALSE(frame->videoOpen);
            Menu(frame, menu::OpenVideo);
        }
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown[0].text, recover);
        EXPECT_EQ(prompter.Messages(), std::vector<std::string>{KeptIn(aside)});
        // The file named holds the work by itself: no log beside it.
        EXPECT_FALSE(Exists(aside + "-wal"));
        const std::string file = ReadText(aside);
        // The video is a new project; the work is whole beside it, also once that project
        // is dropped.
        ASSERT_TRUE(frame->videoOpen);
        EXPECT_EQ(frame->projectPath, TempProject());
        EXPECT_FALSE(frame->layerModel->HasMask(1, 3));
        prompter.answers = {Prompter::Answer::No};
        ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 9, 40, 40));
        Menu(frame, menu::CloseProject);
        EXPECT_FALSE(frame->videoOpen);
        EXPECT_TRUE(ReadText(aside) == file) << "the work set aside changed";
        // Copied alone and opened from there, it is the work as it was.
        const std::string copied = config.file("copied alone.qvo");
        std::filesystem::copy_file(aside, copied, std::filesystem::copy_options::overwrite_existing);
        prompter.answers = {Prompter::Answer::Yes};  // its edits are offered, and taken
        ASSERT_TRUE(frame->OpenProject(wxString::FromUTF8(copied)));
        EXPECT_EQ(ModelSnapshot(frame->layerModel), edited);
        frame->Destroy();
        Pump(3);
        for (const std::string& left : {aside, copied})
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(left + suffix);
    }
}

TEST_F(MainRoadWindow, AProjectOnTheCommandLineLeavesWorkOfAnUncleanEndAside)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    const std::string saved = config.file("named.qvo");
    prompter.files = {saved};
    ASSERT_TRUE(frame->SaveProjectAs());
    Menu(frame, menu::CloseProject);
    // A new project's work, then the program dies: its file and its log stay as they are.
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 3, 10, 10));
    Die(frame);

    // The named project opens without a question; the work the dead run left is set
    // aside where the user is told, so that neither closing the program nor a new
    // project in this run or a later one deletes it.
    prompter.shown.clear();
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString::FromUTF8(saved));
    const std::string aside = config.file("ombrelix/unsaved-1.qvo");
    EXPECT_EQ(prompter.Messages(), std::vector<std::string>{KeptIn(aside)});
    EXPECT_FALSE(Exists(TempProject()));
    EXPECT_FALSE(Exists(aside + "-wal"));
    const std::string file = ReadText(aside);
    EXPECT_EQ(frame->projectPath, saved);
    EXPECT_TRUE(frame->videoOpen);
    prompter.answers = {Prompter::Answer::No};
    EXPECT_TRUE(frame->Close());
    Pump(3);
    frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    EXPECT_TRUE(ReadText(aside) == file) << "the work set aside changed";
    prompter.answers = {Prompter::Answer::No};
    Menu(frame, menu::CloseProject);
    prompter.answers = {Prompter::Answer::Yes};  // its edits are offered, and taken
    ASSERT_TRUE(frame->OpenProject(wxString::FromUTF8(aside)));
    EXPECT_TRUE(frame->layerModel->HasMask(1, 3));
    frame->Destroy();
    Pump(3);
}

TEST_F(MainRoadWindow, DecliningRecoveryOfANamedProjectSaysWhereTheWorkStays)
{
    // A named project with unsaved masks, then the program dies. At the next start its
    // file is read, or another program keeps it locked so that it cannot be: it is then
    // taken as holding work, and what is told of it is only what is known.
    const struct Case {
        const char* label;
        bool locked;
    } cases[] = {{"its file read", false}, {"its file locked by another program", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MyFrame* frame = NewFrame();
        const std::string named = config.file("named work " + std::to_string(n++) + ".qvo");
        ASSERT_NO_FATAL_FAILURE(SaveNewProjectAs(frame, named));
        for (int f = 2; f < 5; ++f)
            ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, f, 5.0f + f, 10));
        const std::string edited = ModelSnapshot(frame->layerModel);
        Die(frame, named);

        // In the log's mode only a connection that keeps its locks for good keeps readers
        // out; its close leaves the log as it is.
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> other(nullptr, sqlite3_close);
        if (c.locked) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(named.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            other.reset(db);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            ASSERT_EQ(sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        // Declined: nothing opens, and the user learns where the work is and how it comes
        // back.
        prompter.shown.clear();
        prompter.answers = {Prompter::Answer::No};
        frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
        frame->StartUp(wxString());
        other.reset();
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown[0].text, "\nDo you want to recover the project that was not saved properly?\n");
        const std::string told =
            c.locked ? "The project file\n" + named +
                           "\ncould not be read: it may hold work that was not saved properly.\nIf it does, that "
                           "work stays in it and comes back the next time you open that project."
                     : "The work that was not saved properly stays in the project file\n" + named +
                           "\nIt comes back the next time you open that project.";
        EXPECT_EQ(prompter.Messages(), std::vector<std::string>{told});
        EXPECT_FALSE(frame->videoOpen);
        EXPECT_FALSE(Exists(config.file("ombrelix/unsaved-1.qvo")));
        // As said: opened (and taken when offered again), the project shows the work.
        prompter.answers = {Prompter::Answer::Yes};
        ASSERT_TRUE(frame->OpenProject(wxString::FromUTF8(named)));
        EXPECT_EQ(ModelSnapshot(frame->layerModel), edited);
        prompter.answers = {Prompter::Answer::No};
        EXPECT_TRUE(frame->Close());
        Pump(3);
    }
}

TEST_F(MainRoadWindow, EditsGivenUpThatTheFileStillHoldsAfterAProperEndAreOfferedNotOpenedAsSaved)
{
    // The log of the open project is replaced by a copy of itself (a folder-sync tool, say):
    // the project writes no more into it, and the user gives the edits up at Quit. The
    // journal of those edits stays in the copy beside the file, which the next opening
    // would take in as the project's saved state.
    MyFrame* frame = NewFrame();
    const std::string named = config.file("synced.qvo");
    ASSERT_NO_FATAL_FAILURE(SaveNewProjectAs(frame, named));
    ASSERT_TRUE(frame->Close());
    Pump(3);
    frame = NewFrame();
    ASSERT_TRUE(frame->OpenProject(wxString::FromUTF8(named)));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
    ASSERT_TRUE(Exists(named + "-wal"));
    const std::string log = ReadText(named + "-wal");
    ASSERT_EQ(std::remove((named + "-wal").c_str()), 0);
    std::ofstream(named + "-wal", std::ios::binary) << log;
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 3, 20, 20));
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_NE(prompter.Messages()[0].find("was deleted or replaced"), std::string::npos);
    prompter.answers = {Prompter::Answer::No};
    ASSERT_TRUE(frame->Close());
    Pump(3);

    // A proper end, and yet the file's journal holds edits: they are offered as the
    // recovery offers them, and declined they stay out of the window.
    prompter.shown.clear();
    prompter.answers = {Prompter::Answer::No};
    frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    frame->StartUp(wxString());
    EXPECT_TRUE(frame->PreviousRunEndedCleanly());
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown[0].text, "\nDo you want to recover the project that was not saved properly?\n");
    EXPECT_FALSE(frame->videoOpen);
    EXPECT_TRUE(frame->Close());
    Pump(3);

    // Opened by its path, whichever way (the command line, File > Open project, the recent
    // list), the question is the same. No opens nothing and leaves the file as it is;
    // Yes shows the edits as unsaved work, which the save question guards again.
    // Masks in the tables / whether the journal holds rows.
    const auto state = [&] {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(named.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                db, "SELECT (SELECT count(*) FROM VOP) || '/' || (SELECT count(*) > 0 FROM HISTORY) || '0';",
                [](void* out, int, char** values, char**) {
                    static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "");
                    return 0;
                },
                &rows, nullptr);
        sqlite3_close(db);
        return rows;
    };
    const std::vector<std::string> withJournal = state();
    ASSERT_EQ(withJournal, std::vector<std::string>{"0/10"});
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "the command line" : "File > Open project");
        for (const Prompter::Answer answer : {Prompter::Answer::No, Prompter::Answer::Yes}) {
            prompter.shown.clear();
            prompter.answers = {answer};
            frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
            if (commandLine)
                frame->StartUp(wxString::FromUTF8(named));
            else
                frame->OpenProject(wxString::FromUTF8(named));
            ASSERT_FALSE(prompter.shown.empty());
            EXPECT_EQ(prompter.shown[0].text, "\nDo you want to recover the project that was not saved properly?\n");
            if (answer == Prompter::Answer::No) {
                EXPECT_FALSE(frame->videoOpen);
                EXPECT_EQ(state(), withJournal);
                EXPECT_TRUE(frame->Close());
                Pump(3);
                EXPECT_EQ(state(), withJournal);
                continue;
            }
            ASSERT_TRUE(frame->videoOpen);
            EXPECT_NE(frame->layerModel->GetMask(1, 2), nullptr);
            EXPECT_GT(frame->project->historyCursor(), 0);
            EXPECT_TRUE(MenuEnabled(frame, menu::Save));
            // Quit asks again; this time the answer is Yes only for the second way, so
            // that the first leaves the file at its save and the second keeps the edits.
            prompter.shown.clear();
            prompter.answers = {commandLine ? Prompter::Answer::Yes : Prompter::Answer::No};
            EXPECT_TRUE(frame->Close());
            Pump(3);
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].kind, "question");
            EXPECT_EQ(state(), commandLine ? std::vector<std::string>{"1/00"} : std::vector<std::string>{"0/00"});
            if (!commandLine) {
                // Given up: the file is at its save, and the next opening asks nothing.
                prompter.shown.clear();
                frame = NewFrame();
                ASSERT_TRUE(frame->OpenProject(wxString::FromUTF8(named)));
                EXPECT_TRUE(prompter.Messages().empty());
                EXPECT_EQ(frame->layerModel->GetMask(1, 2), nullptr);
                EXPECT_FALSE(MenuEnabled(frame, menu::Save));
                // The edits come back into the file for the next way to be tried.
                ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
                Die(frame, named);
                ASSERT_EQ(state(), withJournal);
            }
        }
    }
}

TEST_F(MainRoadWindow, AnUncleanEndWhoseEditsNeverReachedTheFileOffersNoRecovery)
{
    // The program dies while an edit's records wait in memory for another program's lock:
    // the file is its last save, and the next start says nothing else.
    namespace fs = std::filesystem;
    const struct Case {
        const char* label;
        bool reopened;  // else the file was just written by Save As (the rollback journal's mode)
    } cases[] = {{"a file just written by Save As", false}, {"a file reopened, in the log's mode", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string named = config.file("held" + std::to_string(n++) + ".qvo");
        MyFrame* frame = NewFrame();
        ASSERT_NO_FATAL_FAILURE(SaveNewProjectAs(frame, named));
        ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
        ASSERT_TRUE(frame->SaveProject());
        if (c.reopened) {
            ASSERT_TRUE(frame->Close());
            Pump(3);
            frame = NewFrame();
            ASSERT_TRUE(frame->OpenProject(wxString::FromUTF8(named)));
            // An edit goes into the log, then a save.
            ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 3, 20, 20));
            ASSERT_TRUE(Exists(named + "-wal"));
            ASSERT_TRUE(frame->SaveProject());
        }
        const std::string saved = ModelSnapshot(frame->layerModel);
        {
            LockHolder other(named);
            ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 4, 30, 30));
            ASSERT_TRUE(frame->project->JournalHeld());
        }
        // Killed: the window goes without its close handler, and the files stay as the
        // edit left them (the closing connection may still write).
        std::map<std::string, std::string> left;
        for (const char* suffix : {"", "-wal", "-journal"})
            if (Exists(named + suffix))
                left[suffix] = ReadText(named + suffix);
        frame->Destroy();
        Pump(3);
        for (const char* suffix : {"", "-wal", "-journal"}) {
            fs::remove(named + suffix);
            if (left.count(suffix))
                std::ofstream(named + suffix, std::ios::binary) << left[suffix];
        }

        prompter.shown.clear();
        prompter.answers = {Prompter::Answer::Yes};
        frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
        frame->StartUp(wxString());
        EXPECT_FALSE(frame->PreviousRunEndedCleanly());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, "Do you want to open the last saved project?");
        ASSERT_TRUE(frame->videoOpen);
        EXPECT_EQ(frame->projectPath, named);
        EXPECT_EQ(ModelSnapshot(frame->layerModel), saved);
        EXPECT_TRUE(frame->Close());
        Pump(3);
    }
}

TEST_F(MainRoadWindow, AProjectSavedUnderAnotherLanguageShowsThisOnesCaptions)
{
    // The saved layout holds the panes' captions in the language of the run that saved it.
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    frame->GetDockManager().GetPane("layerManager").Caption("Ligne de temps / Calques");
    frame->GetDockManager().Update();
    const std::string saved = config.file("elsewhere.qvo");
    prompter.files = {saved};
    Menu(frame, menu::SaveAs);
    ASSERT_EQ(frame->projectPath, saved);
    Menu(frame, menu::CloseProject);
    prompter.files = {saved};
    Menu(frame, menu::OpenProject);
    ASSERT_TRUE(frame->videoOpen);
    EXPECT_EQ(frame->GetDockManager().GetPane("layerManager").caption, "Timeline / Layers");
}

TEST_F(MainRoadWindow, AProjectShowsItsLayoutFromItsFirstRowOnAndKeepsItOnceOpen)
{
    struct Case {
        const char* label;
        int deeper;  // pixels the user gave the layer list beyond what it opened with
    } cases[] = {
        {"the room the user gave the rows", 120},
        // Saved before the rows had their room: they get it before the window takes clicks.
        {"the room the rows need", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MyFrame* frame = NewFrame();
        ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
        for (int i = 0; i < 5; ++i) {
            FrameCommandData none;
            frame->DispatchCommand(FRAMECMD_ADD_LAYER, none, CommandSender::LayerPanel);
        }
        LayerManager* layers = frame->GetLayerManager();
        if (c.deeper > 0) {
            Pump(3);
            ASSERT_TRUE(frame->GetDockManager().DeepenDockOf(layers, c.deeper, frame->GetClientSize().y));
            frame->GetDockManager().Update();
            Pump(3);
        }
        const int savedHeight = layers->GetSize().y;
        const std::string saved = config.file(std::string("layout") + std::to_string(c.deeper) + ".qvo");
        prompter.files = {saved};
        Menu(frame, menu::SaveAs);
        ASSERT_EQ(frame->projectPath, saved);
        ASSERT_TRUE(frame->Close());
        Pump(3);

        // Opened in a new window: wherever the loading shows the project's rows, the list
        // has its saved room already.
        frame = NewFrame();
        layers = frame->GetLayerManager();
        ASSERT_LE(layers->GetSize().y, savedHeight);
        std::vector<int> shown;
        prompter.onProgress = [&](int) {
            if (layers->GetRowCount() > 0)
                shown.push_back(layers->GetSize().y);
        };
        ASSERT_TRUE(frame->OpenProject(wxString::FromUTF8(saved)));
        prompter.onProgress = nullptr;
        ASSERT_FALSE(shown.empty()) << "the load said nothing once the rows were in";
        for (const int height : shown)
            EXPECT_EQ(height, savedHeight);
        EXPECT_EQ(layers->GetRowCount(), 6);
        // Once the opening returns, before any other event: the panes are where they end
        // up, so the first click lands on what the window shows.
        const int opened = layers->GetSize().y;
        Pump(5);
        EXPECT_EQ(layers->GetSize().y, opened);
        if (c.deeper > 0)
            EXPECT_EQ(opened, savedHeight);
        ASSERT_TRUE(frame->Close());
        Pump(3);
    }
}

TEST_F(MainRoadWindow, StartingWithASavedProjectLeavesNoToolkitComplaints)
{
    const std::string saved = SavedProject("started.qvo");
    MyFrame* frame = nullptr;

    struct Case {
        const char* label;
        const char* geometry;  // what the configuration says of the window
        bool windowManager;
    } cases[] = {
        {"as saved", "", false},
        // First with a window manager: its decorations are not known yet.
        {"a size of its own, with a window manager", "mainFrameWidth=900\nmainFrameHeight=700\n", true},
        {"as saved, with a window manager", "", true},
        {"sizes never recorded", "mainFrameWidth=0\nmainFrameHeight=0\n", false},
        {"sizes never recorded, with a window manager", "mainFrameWidth=0\nmainFrameHeight=0\n", true},
        {"damaged sizes, with a window manager", "mainFrameWidth=-40\nmainFrameHeight=-9\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(ConfigFile()) << c.geometry << "projectClosedSatus=OK\n";
        std::unique_ptr<WindowManager> wm;
        if (c.windowManager) {
            wm = std::make_unique<WindowManager>();
            ASSERT_TRUE(wm->Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
        }
        StderrCapture capture;
        frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
        frame->StartUp(wxString::FromUTF8(saved));
        Pump(10);
        EXPECT_TRUE(frame->videoOpen);
        EXPECT_GE(frame->GetSize().x, 400);
        EXPECT_GE(frame->GetSize().y, 200);
        if (std::string(c.geometry).find("=900") != std::string::npos) {
            // The window keeps the size it was given once the decorations are around it, so
            // it does not grow from one start to the next.
            for (int i = 0; i < 300 && frame->GetSize() != wxSize(900, 700); ++i)
                Pump(1);
            EXPECT_EQ(frame->GetSize(), wxSize(900, 700));
        }
        EXPECT_TRUE(frame->Close());
        Pump(3);
        const std::string log = capture.Stop();
        EXPECT_EQ(log.find("Gtk-CRITICAL"), std::string::npos) << log;
        EXPECT_EQ(log.find("Gtk-WARNING"), std::string::npos) << log;
        // The next start finds real sizes, whatever this one was given.
        const std::string written = ReadText(ConfigFile());
        EXPECT_EQ(written.find("mainFrameWidth=0\n"), std::string::npos) << written;
        EXPECT_EQ(written.find("mainFrameWidth=-"), std::string::npos) << written;
    }
}

TEST_F(MainRoadWindow, ASizeGivenWhileTheStartingProjectLoadsStays)
{
    const std::string saved = SavedProject("resized.qvo");
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    std::ofstream(ConfigFile()) << "projectClosedSatus=OK\n";
    auto* frame = new MyFrame("Ombrelix", wxSize(940, 800), nullptr, &prompter);
    // Whether the window manager has put its decorations around the window.
    auto decorated = [frame] {
        const int bars = frame->GetMenuBar()->GetSize().y + frame->GetStatusBar()->GetSize().y;
        const wxSize around = frame->GetSize() - frame->GetClientSize() - wxSize(0, bars);
        return around.x > 0 || around.y > 0;
    };
    const wxSize given(1000, 760);
    bool resized = false;
    prompter.onProgress = [&](int) {
        if (resized)
            return;
        // The window answers while the project loads: the window manager decorates it,
        // then the user gives it another size.
        for (int i = 0; i < 200 && !decorated(); ++i) {
            frame->Session().View().KeepLoading();
            std::this_thread::sleep_for(LoadingPump::interval);
        }
        ASSERT_TRUE(decorated());
        frame->SetSize(given);
        resized = true;
    };
    frame->StartUp(wxString::FromUTF8(saved));
    prompter.onProgress = nullptr;
    ASSERT_TRUE(resized);
    EXPECT_TRUE(frame->videoOpen);
    for (int i = 0; i < 100 && frame->GetSize() != given; ++i)
        Pump(1);
    Pump(10);
    EXPECT_EQ(frame->GetSize(), given);
}

TEST_F(MainRoadWindow, PlayingRunsToTheEndAndClosingStopsIt)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    FrameCommandData none;
    frame->DispatchCommand(FRAMECMD_PLAY_PAUSE, none, CommandSender::EditingPanel);
    EXPECT_TRUE(frame->IsWorkerRunning());
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Playing");
    for (int i = 0; i < 400 && frame->IsWorkerRunning(); ++i)
        Pump(1);
    Pump(3);
    EXPECT_FALSE(frame->IsWorkerRunning());
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "");
    EXPECT_EQ(frame->GoToFrame(frame->Session().currentFrame), SessionMedia::kFrames - 1);
    EXPECT_EQ(frame->player->GetCurrentFrame(), SessionMedia::kFrames - 1);

    // Play again (from the first frame) and close the project, then the window, while it runs.
    frame->DispatchCommand(FRAMECMD_PLAY_PAUSE, none, CommandSender::EditingPanel);
    EXPECT_TRUE(frame->IsWorkerRunning());
    Menu(frame, menu::CloseProject);
    EXPECT_FALSE(frame->IsWorkerRunning());
    EXPECT_FALSE(frame->videoOpen);
    Pump(3);
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    frame->DispatchCommand(FRAMECMD_PLAY_PAUSE, none, CommandSender::EditingPanel);
    EXPECT_TRUE(frame->Close());
    Pump(3);
}

TEST_F(MainRoadWindow, RecentEntriesOpenOrGoWithAMessage)
{
    MyFrame* frame = NewFrame();
    const std::string gone = config.file("gone.avi");
    std::filesystem::copy_file(media.video, gone);
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, gone));
    ASSERT_EQ(frame->GetRecentVideos()->GetCount(), 1u);
    Menu(frame, menu::CloseProject);

    // An entry that still opens stays; one whose file went is removed with a message.
    Menu(frame, menu::RecentVideoFirst);
    EXPECT_TRUE(frame->videoOpen);
    Menu(frame, menu::CloseProject);
    std::filesystem::remove(gone);
    Menu(frame, menu::RecentVideoFirst);
    EXPECT_FALSE(frame->videoOpen);
    EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"The video will be removed from the recent video list\n" +
                                                            gone + "\n\n(No such file or directory)"});
    EXPECT_EQ(frame->GetRecentVideos()->GetCount(), 0u);

    frame->GetRecentProjects()->AddFileToHistory(wxString::FromUTF8(config.file("missing.qvo")));
    prompter.shown.clear();
    Menu(frame, menu::RecentProjectFirst);
    EXPECT_EQ(prompter.Messages(), (std::vector<std::string>{"Project cannot be found",
                                                             "The project will be removed from the recent project list"}));
    EXPECT_EQ(frame->GetRecentProjects()->GetCount(), 0u);
}

TEST_F(MainRoadWindow, TheWindowAnswersWhileAProjectLoadsAndClosingItStopsTheLoad)
{
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    DrawMask(frame, 1, 3, 10, 10);
    const std::string saved = config.file("loading.qvo");
    prompter.files = {saved};
    Menu(frame, menu::SaveAs);
    Menu(frame, menu::CloseProject);
    prompter.shown.clear();

    // A part of the window asked to repaint when the load begins is painted before the
    // load ends.
    wxWindow* part = frame->GetStatusBar();
    ASSERT_NE(part, nullptr);
    int paints = 0;
    part->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    Pump();
    int atStart = -1, atEnd = -1;
    prompter.onProgress = [&](int) {
        if (atStart < 0) {
            atStart = paints;
            part->Refresh();
        }
        atEnd = paints;
    };
    ASSERT_TRUE(frame->OpenProject(wxString::FromUTF8(saved)));
    EXPECT_GT(atEnd, atStart);
    Menu(frame, menu::CloseProject);

    // Closed while the project loads (opened from the recent list): the load stops, the
    // file stays as it was, nothing is said and the entry stays; the window closes once
    // the load has stopped.
    const std::string before = ReadText(saved);
    bool closed = false;
    prompter.onProgress = [&](int) {
        if (!closed) {
            closed = true;
            frame->Close();
        }
    };
    prompter.shown.clear();
    Menu(frame, menu::RecentProjectFirst);
    prompter.onProgress = nullptr;
    EXPECT_TRUE(closed);
    EXPECT_FALSE(frame->videoOpen);
    EXPECT_TRUE(prompter.Messages().empty());
    EXPECT_EQ(frame->GetRecentProjects()->GetCount(), 1u);
    EXPECT_TRUE(ReadText(saved) == before) << "the file changed";
    EXPECT_TRUE(StillOpen(frame));
    Pump();
    EXPECT_FALSE(StillOpen(frame));
}

TEST_F(MainRoadWindow, MenuShortcutsWorkWhateverHoldsTheFocus)
{
    // Keys reach the focused window only through a window manager.
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    MyFrame* frame = NewFrame();
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 10, 10));
    ASSERT_TRUE(frame->layerModel->HasMask(1, 2));
    wxUIActionSimulator keys;
    // Over the canvas, with a media open: Ctrl+Z takes the mask back.
    ASSERT_TRUE(FocusOn(frame->player));
    keys.Char('z', wxMOD_CONTROL);
    PumpUntil([&] { return !frame->layerModel->HasMask(1, 2); });
    EXPECT_FALSE(frame->layerModel->HasMask(1, 2));
    // Ctrl+Y brings it back, and Delete (the Mask menu's key) takes it away again.
    keys.Char('y', wxMOD_CONTROL);
    PumpUntil([&] { return frame->layerModel->HasMask(1, 2); });
    ASSERT_TRUE(frame->layerModel->HasMask(1, 2));
    Pump(2);
    keys.Char(WXK_DELETE);
    PumpUntil([&] { return !frame->layerModel->HasMask(1, 2); });
    EXPECT_FALSE(frame->layerModel->HasMask(1, 2));
    // With nothing open: Ctrl+Q ends the program.
    prompter.answers = {Prompter::Answer::No};
    Menu(frame, menu::CloseProject);
    Pump(3);
    ASSERT_FALSE(frame->videoOpen);
    ASSERT_TRUE(FocusOn(frame->player));
    keys.Char('q', wxMOD_CONTROL);
    PumpUntil([&] { return !StillOpen(frame); });
    EXPECT_FALSE(StillOpen(frame));
}

TEST_F(MainRoadWindow, TheViewMenusFunctionKeysActOnceWhateverHoldsTheFocus)
{
    // Keys reach the focused window only through a window manager.
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    MyFrame* frame = NewFrame();
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    PlayerContainer* panel = frame->GetPlayerContainer();
    auto* effects = wxDynamicCast(panel->effectsPage, Effects);
    ASSERT_NE(effects, nullptr);
    // The menu commands that reach the main window, by id.
    std::map<int, int> commands;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
        ++commands[event.GetId()];
        event.Skip();
    });
    auto focusOn = [&](wxWindow* w) {
        if (w == effects->listBox)
            panel->notebook->SetSelection(panel->notebook->GetPageIndex(effects));
        return FocusOn(w);
    };
    // Each radio item is pressed while another of its group is on.
    struct Key {
        int code;
        int id;
        bool radio;
    } keys[] = {
        {WXK_F2, menu::ViewZoom, false},        {WXK_F3, menu::ViewSurface, false},
        {WXK_F4, menu::ViewContour, false},     {WXK_F5, menu::ViewVertex, false},
        {WXK_F7, menu::ViewFocus, true},        {WXK_F8, menu::ViewEffects, true},
        {WXK_F6, menu::ViewMaskOverlay, true},  {WXK_F1, menu::ViewFullScreen, false},
    };
    struct Target {
        const char* name;
        wxWindow* window;
    } targets[] = {
        {"the canvas", frame->player},
        {"the layer panel", frame->GetLayerManager()->vopDisplay},
        {"the effects page", effects->listBox},
    };
    // The effects page shown once, as a user does before working in it: GTK delivers keys
    // only to a list it has realised.
    panel->notebook->SetSelection(panel->notebook->GetPageIndex(effects));
    PumpUntil([&] { return effects->listBox->IsShownOnScreen(); });
    Pump(10);
    panel->notebook->SetSelection(0);
    wxUIActionSimulator typing;
    wxMenuBar* bar = frame->GetMenuBar();
    for (const Target& target : targets) {
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(target.name) + ", " + bar->GetLabel(key.id).utf8_string());
            const bool before = bar->IsChecked(key.id);
            ASSERT_TRUE(focusOn(target.window));
            commands.clear();
            typing.Char(key.code);
            PumpUntil([&] { return commands[key.id] > 0; });
            Pump(5);
            // One command for one press, and the item it names changed once.
            EXPECT_EQ(commands[key.id], 1);
            EXPECT_EQ(bar->IsChecked(key.id), key.radio ? true : !before);
            if (key.id == menu::ViewFullScreen) {
                // Pressed again, the key gives the window back as it was.
                ASSERT_TRUE(frame->IsFullScreen());
                commands.clear();
                typing.Char(key.code);
                PumpUntil([&] { return commands[key.id] > 0 && !frame->IsFullScreen(); });
                Pump(5);
                EXPECT_EQ(commands[key.id], 1);
                EXPECT_FALSE(frame->IsFullScreen());
                EXPECT_EQ(bar->IsChecked(key.id), before);
            }
        }
    }
}

TEST_F(MainRoadWindow, KeysTypedInATextFieldStayWithIt)
{
    // Keys reach the focused window only through a window manager.
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    MyFrame* frame = NewFrame();
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    // Masks on two frames: no key typed in a field may select, cut or delete them.
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 1, 10, 10));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 2, 40, 40));
    std::map<int, int> commands;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
        ++commands[event.GetId()];
        event.Skip();
    });
    auto maskCommands = [&] {
        int n = 0;
        for (int id : {menu::MaskSelectAll, menu::MaskCut, menu::MaskCopy, menu::MaskPaste, menu::MaskDelete})
            n += commands[id];
        return n;
    };
    auto masksKept = [&] { return frame->layerModel->HasMask(1, 1) && frame->layerModel->HasMask(1, 2); };

    // The Text effect ticked on the Effects page, its box shown.
    PlayerContainer* panel = frame->GetPlayerContainer();
    Effects* effects = nullptr;
    std::size_t at = 0;
    ASSERT_NO_FATAL_FAILURE(ShowTextEffectBox(*frame, effects, at));
    auto box = [&] { return effects->textFields[at]; };
    auto stored = [&] { return effects->GetLayer()->slots[EFFECT_TEXT].params[at].text; };
    PumpUntil([&] { return box()->IsShownOnScreen(); });
    const std::string start = stored();
    ASSERT_TRUE(FocusOn(box()));
    box()->SetInsertionPointEnd();

    wxUIActionSimulator typing;
    auto typed = [&](const std::string& want) {
        PumpUntil([&] { return stored() == want; });
        return stored();
    };
    typing.Text("xy");
    ASSERT_EQ(typed(start + "xy"), start + "xy");
    // Ctrl+Z takes the last letter back and the box keeps the keyboard: what is typed
    // next goes on where it was.
    typing.Char('z', wxMOD_CONTROL);
    ASSERT_EQ(typed(start + "x"), start + "x");
    typing.Text("qr");
    EXPECT_EQ(typed(start + "xqr"), start + "xqr");
    EXPECT_EQ(wxWindow::FindFocus(), box());
    // The same after Ctrl+Y.
    typing.Char('z', wxMOD_CONTROL);
    ASSERT_EQ(typed(start + "xq"), start + "xq");
    typing.Char('y', wxMOD_CONTROL);
    ASSERT_EQ(typed(start + "xqr"), start + "xqr");
    typing.Text("s");
    EXPECT_EQ(typed(start + "xqrs"), start + "xqrs");
    // Backspace, Ctrl+A and Delete edit the text, never the masks.
    typing.Char(WXK_BACK);
    EXPECT_EQ(typed(start + "xqr"), start + "xqr");
    typing.Char('a', wxMOD_CONTROL);
    typing.Char(WXK_DELETE);
    EXPECT_EQ(typed(""), "");
    typing.Text("Hi");
    EXPECT_EQ(typed("Hi"), "Hi");
    // Taken back in the middle of the text, the caret stays where the letter was.
    typing.Char(WXK_HOME);
    typing.Char(WXK_RIGHT);
    typing.Text("M");
    ASSERT_EQ(typed("HMi"), "HMi");
    typing.Char('z', wxMOD_CONTROL);
    ASSERT_EQ(typed("Hi"), "Hi");
    typing.Text("N");
    EXPECT_EQ(typed("HNi"), "HNi");
    Pump(5);
    EXPECT_EQ(maskCommands(), 0);
    EXPECT_TRUE(masksKept());
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;

    // Every other text field of the window keeps its editing keys too, and the keyboard
    // after an undo and a redo.
    LayerManager* layers = frame->GetLayerManager();
    struct Field {
        const char* name;
        wxTextCtrl* field;
        wxWindow* page;  // the notebook page it sits on, if any
    } fields[] = {
        {"the frame number", layers->currentFrameText, nullptr},
        {"the hours", layers->hoursText, nullptr},
        {"the layer's name", panel->nameField, panel->layerInfoPage},
        {"the layer's description", panel->descriptionField, panel->layerInfoPage},
        {"the layer's URL", panel->urlField, panel->layerInfoPage},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // A page shown as a user shows it before working in it: GTK delivers keys only
        // to fields it has realised.
        if (f.page && panel->notebook->GetCurrentPage() != f.page) {
            panel->notebook->SetSelection(panel->notebook->GetPageIndex(f.page));
            PumpUntil([&] { return f.field->IsShownOnScreen(); });
            Pump(10);
        }
        ASSERT_TRUE(FocusOn(f.field));
        const wxString before = f.field->GetValue();
        commands.clear();
        typing.Char('a', wxMOD_CONTROL);
        typing.Char(WXK_DELETE);
        typing.Char(WXK_BACK);
        if (f.field->IsEditable()) {
            typing.Text("7");
            PumpUntil([&] { return f.field->GetValue() == "7"; });
            EXPECT_EQ(f.field->GetValue(), "7");
            f.field->ChangeValue(before);
        }
        // Undone and redone: the field still has the keyboard.
        typing.Char('z', wxMOD_CONTROL);
        PumpUntil([&] { return commands[menu::Undo] > 0; });
        typing.Char('y', wxMOD_CONTROL);
        PumpUntil([&] { return commands[menu::Redo] > 0; });
        Pump(5);
        EXPECT_EQ(commands[menu::Undo], 1);
        EXPECT_EQ(commands[menu::Redo], 1);
        EXPECT_EQ(wxWindow::FindFocus(), f.field);
        EXPECT_EQ(f.field->GetValue(), before);
        EXPECT_EQ(maskCommands(), 0);
        EXPECT_TRUE(masksKept());
        EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
    }
}

namespace {

// Where GTK shows a widget of a menu, on the screen; empty while it is not shown. The
// menus are GTK's own widgets, not windows of the toolkit: GTK's functions are looked up
// in the running program.
wxRect MenuWidgetRect(void* widget)
{
    struct Allocation {
        int x, y, width, height;
    };
    static const auto mapped = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    static const auto window = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto allocation =
        reinterpret_cast<void (*)(void*, Allocation*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    static const auto origin = reinterpret_cast<int (*)(void*, int*, int*)>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    if (!mapped || !window || !allocation || !origin || !widget || !mapped(widget) || !window(widget))
        return wxRect();
    Allocation a{};
    allocation(widget, &a);
    int x = 0, y = 0;
    origin(window(widget), &x, &y);
    return wxRect(x + a.x, y + a.y, a.width, a.height);
}

// The drawn sliders of a window and its children that are on the screen.
void ShownSliders(wxWindow* window, std::vector<DrawnSliderBase*>& sliders)
{
    if (auto* slider = dynamic_cast<DrawnSliderBase*>(window); slider && slider->IsShownOnScreen())
        sliders.push_back(slider);
    for (wxWindow* child : window->GetChildren())
        ShownSliders(child, sliders);
}

}  // namespace

TEST_F(MainRoadWindow, UndoAndRedoChosenFromTheMenuLeaveTheKeyboardInTheTextBox)
{
    // Keys reach the focused window only through a window manager.
    WindowManager wm;
    ASSERT_TRUE(wm.Running()) << "openbox is needed (scripts/install-deps.sh installs it)";
    MyFrame* frame = NewFrame();
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, 0, 10, 10));
    auto polygon = [&] {
        std::vector<std::pair<float, float>> points;
        if (const VertexList* mask = frame->layerModel->GetMaskPolygon(1, 0))
            for (const Vertex& v : *mask)
                points.emplace_back(v.x, v.y);
        return points;
    };
    const auto drawn = polygon();
    ASSERT_FALSE(drawn.empty());

    // The Text effect ticked on the Effects page, its box holding the keyboard.
    Effects* effects = nullptr;
    std::size_t at = 0;
    ASSERT_NO_FATAL_FAILURE(ShowTextEffectBox(*frame, effects, at));
    auto box = [&] { return effects->textFields[at]; };
    auto stored = [&] { return effects->GetLayer()->slots[EFFECT_TEXT].params[at].text; };
    PumpUntil([&] { return box()->IsShownOnScreen(); });
    const std::string start = stored();
    ASSERT_TRUE(FocusOn(box()));
    box()->SetInsertionPointEnd();
    wxUIActionSimulator user;
    user.Text("1");
    PumpUntil([&] { return stored() == start + "1"; });
    ASSERT_EQ(stored(), start + "1");

    // Each item chosen with the mouse, as a user does: the Edit menu opened by a click on
    // its title, then a click on the item. The Redo item lies over a slider of the layer
    // panel, which must not take the keyboard from the box when the menu closes.
    wxMenu* edit = frame->GetMenuBar()->GetMenu(frame->GetMenuBar()->FindMenu("Edit"));
    ASSERT_NE(edit, nullptr);
    struct Choice {
        int id;
        std::string text;  // the box's text after it
    } choices[] = {{menu::Undo, start}, {menu::Redo, start + "1"}};
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.id == menu::Undo ? "Undo" : "Redo");
        const wxRect title = MenuWidgetRect(edit->m_owner);
        ASSERT_FALSE(title.IsEmpty());
        user.MouseMove(title.GetPosition() + wxPoint(title.width / 2, title.height / 2));
        user.MouseClick();
        void* item = edit->FindItem(choice.id)->GetMenuItem();
        PumpUntil([&] { return !MenuWidgetRect(item).IsEmpty(); });
        const wxRect shown = MenuWidgetRect(item);
        ASSERT_FALSE(shown.IsEmpty());
        // Where the item lies over a slider's track, if it does; else its middle.
        wxPoint click = shown.GetPosition() + wxPoint(shown.width / 2, shown.height / 2);
        std::vector<DrawnSliderBase*> sliders;
        ShownSliders(frame, sliders);
        bool overSlider = false;
        for (DrawnSliderBase* slider : sliders) {
            const wxRect both = shown.Intersect(slider->GetScreenRect());
            for (int y = both.GetTop(); !overSlider && !both.IsEmpty() && y <= both.GetBottom(); ++y)
                if (InSliderBand(y - slider->GetScreenRect().y)) {
                    click = wxPoint(both.x + both.width / 2, y);
                    overSlider = true;
                }
        }
        if (choice.id == menu::Redo) {
            ASSERT_TRUE(overSlider) << "the layout changed: the Redo item lies over no slider";
        }
        user.MouseMove(click);
        user.MouseClick();
        PumpUntil([&] { return stored() == choice.text && MenuWidgetRect(item).IsEmpty(); });
        ASSERT_EQ(stored(), choice.text);
        Pump(10);
        EXPECT_EQ(wxWindow::FindFocus(), box());
    }
    // What is typed next goes on in the box; the mask stays as it was drawn.
    user.Text("d");
    PumpUntil([&] { return stored() == start + "1d"; });
    EXPECT_EQ(stored(), start + "1d");
    EXPECT_EQ(polygon(), drawn);
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
}

TEST_F(MainRoadWindow, AFileThatCannotBeOpenedLeavesTheOpenProjectAsItWas)
{
    MyFrame* frame = NewFrame();
    // A recent video whose file went, behind the one open.
    const std::string gone = config.file("gone.avi");
    std::filesystem::copy_file(media.video, gone);
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, gone));
    Menu(frame, menu::CloseProject);
    ASSERT_TRUE(frame->CreateProjectFromMedia(2, media.video));
    std::filesystem::remove(gone);
    const std::string huge = config.file("huge.png");
    ASSERT_TRUE(WritePictureHeader(huge, 20000, 20000));

    auto chosen = [&](int menuId, const std::string& path) {
        return [&, menuId, path] {
            prompter.files = {path};
            Menu(frame, menuId);
        };
    };
    auto dropped = [&](const std::string& path) {
        return [frame, path] {
            auto* files = new wxString[1]{wxString::FromUTF8(path)};
            wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
            frame->GetEventHandler()->ProcessEvent(drop);
        };
    };
    auto pastedName = [frame](const std::string& path) {
        return [frame, path] {
            auto* names = new wxFileDataObject;
            names->AddFile(wxString::FromUTF8(path));
            ASSERT_TRUE(wxTheClipboard->Open());
            wxTheClipboard->SetData(names);
            wxTheClipboard->Close();
            Menu(frame, menu::PasteImage);
        };
    };
    const std::string tooLarge =
        "\n\nThe picture is 20000 x 20000 pixels: pictures of at most 16384 pixels a side and 256 million pixels in all "
        "can be opened.";
    const std::string text = "\n" + media.text + "\n\n(Invalid data found when processing input)";
    struct Case {
        const char* label;
        std::function<void()> open;
        std::vector<std::string> messages;
    } cases[] = {
        {"text as a video", chosen(menu::OpenVideo, media.text), {"Cannot open the video file" + text}},
        {"text as an image", chosen(menu::OpenImage, media.text), {"Cannot open the image file\n" + media.text}},
        {"text as a sequence", chosen(menu::OpenSequence, media.text),
         {"Cannot open the image sequence\n" + media.text}},
        {"a picture too large", chosen(menu::OpenImage, huge), {"Cannot open the image file\n" + huge + tooLarge}},
        {"a dropped text", dropped(media.text), {"Cannot open the file" + text}},
        {"a dropped picture too large", dropped(huge), {"Cannot open the file\n" + huge + tooLarge}},
        {"a recent video that went", [frame] { Menu(frame, menu::RecentVideoFirst + 1); },
         {"The video will be removed from the recent video list\n" + gone + "\n\n(No such file or directory)"}},
        {"a pasted file name that is no image", pastedName(media.text), {}},
    };
    int maskFrame = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(DrawMask(frame, 1, maskFrame++, 10, 10));
        const std::string shown = ModelSnapshot(frame->layerModel);
        const wxString title = frame->GetTitle();
        // No to saving: nothing is dropped until the new media is open, and it never is.
        prompter.shown.clear();
        prompter.answers = {Prompter::Answer::No};
        c.open();
        EXPECT_EQ(prompter.Messages(), c.messages);
        EXPECT_TRUE(frame->videoOpen);
        EXPECT_EQ(frame->GetTitle(), title);
        EXPECT_EQ(ModelSnapshot(frame->layerModel), shown);
        EXPECT_TRUE(MenuEnabled(frame, menu::Save));
        Menu(frame, menu::Undo);
        EXPECT_NE(ModelSnapshot(frame->layerModel), shown);
        Menu(frame, menu::Redo);
        EXPECT_EQ(ModelSnapshot(frame->layerModel), shown);
    }
    EXPECT_EQ(frame->GetRecentVideos()->GetCount(), 1u);
}

TEST_F(MainRoadWindow, AnUnreadablePictureOfASequenceIsNeverTakenForAnother)
{
    // Six pictures showing 1 to 6; the fourth cut short, the fifth claiming a size too
    // large to open.
    TempDir folder("ombrelix-damaged-sequence");
    const std::vector<std::string> files =
        WriteSequence(folder.path().string(), "shot_", ".png", 1, 6, 4, 160, 120);
    ASSERT_EQ(files.size(), 6u);
    std::filesystem::resize_file(files[3], 500);
    ASSERT_TRUE(WritePictureHeader(files[4], 20000, 20000));
    MyFrame* frame = NewFrame();
    ASSERT_TRUE(frame->CreateProjectFromMedia(3, files[0]));
    wxStatusBar* status = frame->GetStatusBar();
    Player* player = frame->player;
    auto shownIndex = [player] {
        return ReadFrameIndex(player->originalFrame.data(), player->frameWidth, player->frameHeight);
    };
    auto plain = [player] {
        const std::vector<std::uint8_t>& f = player->originalFrame;
        return !f.empty() && std::all_of(f.begin(), f.end(), [&](std::uint8_t v) { return v == f.front(); });
    };
    struct Step {
        int frame;
        int index;       // the picture shown; -1: a plain frame
        int unreadable;  // the file the status bar names; -1: none
    } steps[] = {{2, 3, -1}, {3, -1, 3}, {4, -1, 4}, {5, 6, -1}, {3, -1, 3}, {0, 1, -1}};
    for (const Step& s : steps) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        frame->GoToFrame(s.frame);
        Pump(1);
        if (s.index >= 0) {
            EXPECT_EQ(shownIndex(), s.index);
            EXPECT_EQ(status->GetStatusText(0), "");
        } else {
            EXPECT_TRUE(plain());
            EXPECT_NE(status->GetStatusText(0).Find(wxString::FromUTF8(files[s.unreadable])), wxNOT_FOUND)
                << status->GetStatusText(0);
        }
    }

    // An export that meets it stops there and says which picture, and what it leaves.
    ExportSettings& settings = player->exportSettings;
    settings.firstFrame = 1;
    settings.lastFrame = 6;
    settings.renderMode = 1;
    settings.onlyFramesWithMasks = 0;
    settings.width = 160;
    settings.height = 120;
    TempDir out("ombrelix-damaged-export");
    prompter.shown.clear();
    player->ExportSequence(wxString::FromUTF8(out.file("export.png")));
    const std::vector<std::string> messages = prompter.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(files[3]), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(out.file("export_000001.png")), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(out.file("export_000003.png")), std::string::npos) << messages[0];
    for (int f = 1; f <= 6; ++f)
        EXPECT_EQ(Exists(out.file("export_00000" + std::to_string(f) + ".png")), f <= 3) << f;
}
