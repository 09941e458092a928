/*
 * The editing canvas, which holds the open media's pixel buffers and paints them. Opening a video,
 * sequence or image sets the size and allocates every frame buffer under the canvas mutex,
 * semaphore. SetCurrentFrame copies the decoded or loaded picture into the working, original and
 * display frames. Each paint first composes the masks through ComposeForPaint and scales the
 * visible part into viewPixels. It then draws the margins, the view bitmap, the editing aids and
 * the brush. Setters store a value and request a repaint, which goes to the GUI thread when asked
 * for elsewhere. Size and zoom changes go through Relayout, which takes the media lock and then
 * the canvas lock.
 */
#include "player/Player.h"
#include "player/SoftMatteView.h"

#include <wx/dcbuffer.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "model/KeyframeInterpolation.h"
#include "model/VOManager.h"
#include "geometry/VertexList.h"
#include "player/PlayerArt.h"
#include "player/PaintComposition.h"
#include "player/PlayerHost.h"
#include "player/Thumbnail.h"
#include "player/TransparentPicture.h"
#include "player/tools/ToolGeometry.h"
#include "player/tools/UndoStep.h"
#include "project/Prompter.h"
#include "resources/MenuIds.h"
#include "resources/PanelIds.h"
#include "geometry/LayerBuffer.h"
#include "tracking/ScissorsTracer.h"
#include "videoio/PictureSize.h"

using namespace ombrelix;

wxIMPLEMENT_DYNAMIC_CLASS(Player, wxPanel);

wxBEGIN_EVENT_TABLE(Player, wxPanel)
    EVT_PAINT(Player::OnPaint)
    EVT_ERASE_BACKGROUND(Player::OnEraseBackground)
    EVT_LEFT_DOWN(Player::OnLeftDown)
    EVT_RIGHT_DOWN(Player::OnRightDown)
    // A second click soon after the first comes as a double click instead of a press;
    // for the tools it is one more press (the rotation's end, a polygon's next point).
    EVT_LEFT_DCLICK(Player::OnLeftDown)
    EVT_RIGHT_DCLICK(Player::OnRightDown)
    EVT_LEFT_UP(Player::OnLeftUp)
    EVT_RIGHT_UP(Player::OnRightUp)
    EVT_MOTION(Player::OnMotion)
    EVT_SIZE(Player::OnSize)
    EVT_LEAVE_WINDOW(Player::OnLeaveWindow)
    EVT_ENTER_WINDOW(Player::OnEnterWindow)
    EVT_MENU(menu::MaskLoad, Player::OnCommand)
    EVT_MENU(0, Player::OnCommand)
    EVT_MENU(2, Player::OnCommand)
    EVT_MENU(1, Player::OnCommand)
    EVT_MENU(4, Player::OnCommand)
    EVT_MENU(5, Player::OnCommand)
    EVT_MENU(menu::MaskCopy, Player::OnCommand)
    EVT_MENU(menu::MaskPaste, Player::OnCommand)
    EVT_MENU(menu::Interpolate, Player::OnCommand)
    EVT_MENU(menu::RemoveInterpolation, Player::OnCommand)
    EVT_MENU(menu::MaskSelectAll, Player::OnCommand)
    EVT_MENU(menu::MaskDelete, Player::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_MOVE_RESIZE, Player::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_BRUSH, Player::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_VERTEX, Player::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_SCISSORS, Player::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_ROTATION, Player::OnCommand)
    EVT_BUTTON(ID_BUTTON_DILATE, Player::OnCommand)
    EVT_BUTTON(ID_BUTTON_ERODE, Player::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_RECTANGLE, Player::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_ELLIPSE, Player::OnCommand)
    EVT_TOGGLEBUTTON(ID_TOOL_MAGIC_WAND, Player::OnCommand)
    EVT_MOUSE_CAPTURE_LOST(Player::OnMouseCaptureLost)
    EVT_KEY_DOWN(Player::OnKeyDown)
    EVT_KEY_UP(Player::OnKeyUp)
    EVT_CHAR(Player::OnChar)
wxEND_EVENT_TABLE()

namespace {

// One cursor resource per slot, loaded in this order by the constructor; two slots use the same
// name.
const char* const kCursorNames[Player::CURSOR_COUNT] = {
    "WXCURSOR_PAINT_BRUSH", "WXCURSOR_ADD_VERTEX", "WXCURSOR_ERASER",   "WXCURSOR_MOVE_VERTEX",
    "WXCURSOR_MOVE_VERTEX", "WXCURSOR_UPDATE_BRUSH", "WXCURSOR_ROTATE", "WXCURSOR_CROSS",
    "WXCURSOR_MOVE_MASK",   "WXCURSOR_MAGIC_WAND", "WXCURSOR_RECTANGLE", "WXCURSOR_ELLIPSE",
    "WXCURSOR_HAND"};

// The grey of a frame whose picture cannot be read.
constexpr std::uint8_t kUnreadableGrey = 128;

}

Player::Player(wxWindow* parent, const wxPoint& pos, const wxSize& size)
{
    Create(parent, wxID_ANY, pos, size, wxBORDER_NONE, "panel");
    // Seeds std::rand from the clock, so rand sequences differ between runs.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // With the paint background style and no colour, the toolkit erases nothing; OnPaint covers
    // the view and all four margins itself.
    SetBackgroundColour(wxNullColour);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The view starts at zoom 1, with the current and the previous zoom index equal.
    geometry.zoomIndex = kZoomIndexOne;
    geometry.previousZoomIndex = kZoomIndexOne;
    geometry.zoom = 1.0;
    geometry.minClientSize = 100;
    boxPenDark = wxPen(*wxBLACK, 1, wxPENSTYLE_DOT);
    boxPenLight = wxPen(*wxWHITE, 1, wxPENSTYLE_DOT);
    handlePen = wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID);
    for (int i = 0; i < CURSOR_COUNT; ++i)
        cursors[static_cast<std::size_t>(i)] = LoadPanelCursor(kCursorNames[i]);
}

Player::~Player() = default;

// --- Links ------------------------------------------------------------------------------

void Player::SetFrameCount(int count)
{
    // The export settings keep their own copy of the count.
    frameCount = count;
    exportSettings.SetFrameCount(count);
}

void Player::RequestRepaint(bool updateNow)
{
    if (wxThread::IsMain()) {
        Refresh(false);
        // updateNow also paints at once instead of waiting for the next paint event.
        if (updateNow)
            Update();
        return;
    }
    // Painting belongs to the GUI thread: a repaint asked for elsewhere goes there.
    CallAfter([this, updateNow] {
        Refresh(false);
        if (updateNow)
            Update();
    });
}

// --- Settings ---------------------------------------------------------------------------

void Player::SetSurfaceOn(bool on)
{
    settings.surfaceOn = on;
    RequestRepaint(false);
}

void Player::SetContourOn(bool on)
{
    settings.contourOn = on;
    RequestRepaint(false);
}

void Player::SetVertexOn(bool on)
{
    settings.vertexOn = on;
    RequestRepaint(false);
}

void Player::SetAlpha(int percent)
{
    // Percent becomes a 0..1 factor, so 50 gives 0.5; a repaint is requested only when there are
    // masks it would change.
    settings.alpha = static_cast<float>(percent) / 100.0f;
    if (frameMasks.Count() > 0)
        RequestRepaint(false);
}

void Player::SetBrushRadius(int radius)
{
    settings.brushRadius = radius;
    // brushPreviewOnce makes the next paint show the brush size once at the centre of the client
    // area; RequestRepaint(true) paints it right away.
    brushPreviewOnce = true;
    RequestRepaint(true);
}

void Player::SetVertexRadius(int radius)
{
    settings.vertexRadius = radius;
    RequestRepaint(false);
}

void Player::SetContourWidth(int width)
{
    settings.contourWidth = width;
    if (frameMasks.Count() > 0)
        RequestRepaint(false);
}

void Player::SetShowOriginal(bool on)
{
    // plainFrame shows the original frame without masks, editing aids or brush.
    plainFrame = on;
    RequestRepaint(true);
}

void Player::SetAuxFlag(bool on)
{
    tools.auxFlag = on;
    // Relaid out before the repaint, as SetZoomOn is.
    Relayout();
    RequestRepaint(false);
}

void Player::SetDisplayMode(int mode)
{
    settings.displayMode = mode;
    RequestRepaint(false);
}

// --- View geometry ----------------------------------------------------------------------

void Player::OnSize(wxSizeEvent& event)
{
    // Without media the geometry is left as it is.
    if (!IsMediaOpen())
        return;
    const wxSize client = GetClientSize();
    // The media lock first, then the canvas lock, as the frame loading takes them.
    std::mutex* media = mainFrame ? mainFrame->MediaLock() : nullptr;
    std::unique_lock<std::mutex> mediaLock;
    // Without a main frame only the canvas lock is taken.
    if (media)
        mediaLock = std::unique_lock<std::mutex>(*media);
    std::lock_guard<std::mutex> lock(semaphore);
    // The geometry is recomputed from the client size while both locks keep frame loading and
    // painting out.
    geometry.Compute(client.GetWidth(), client.GetHeight());
}

void Player::Relayout()
{
    wxSizeEvent empty;
    // OnSize reads the client size itself, so a blank event will do.
    OnSize(empty);
}

void Player::SetZoomIndex(int index)
{
    // Out-of-range indices clamp to the table's ends. An unchanged index returns early, so
    // previousZoomIndex keeps the zoom from before the last real change.
    index = std::clamp(index, 0, kZoomCount - 1);
    if (index == geometry.zoomIndex)
        return;
    geometry.previousZoomIndex = geometry.zoomIndex;
    geometry.zoomIndex = index;
    Relayout();
    RequestRepaint(true);
}

void Player::SetZoomOn(bool on)
{
    // Kept both in the geometry and in the settings.
    geometry.zoomOn = on;
    settings.zoomOn = on;
    Relayout();
    RequestRepaint(false);
}

void Player::SetZoomAnchor(IntPoint pixel, IntPoint window)
{
    geometry.pointerPixel = pixel;
    geometry.pointerWindow = window;
}

void Player::Pan(wxMouseEvent& event)
{
    geometry.Pan(event.GetX(), event.GetY());
    RequestRepaint(false);
}

void Player::OnEnterWindow(wxMouseEvent& event)
{
    pointerInside = true;
    if (!WorkerRunning())
        RequestRepaint(false);
    event.Skip();
}

void Player::OnLeaveWindow(wxMouseEvent& event)
{
    // pointerInside false hides the brush outline in DrawBrush.
    geometry.LeaveWindow();
    pointerInside = false;
    if (!WorkerRunning())
        RequestRepaint(false);
    event.Skip();
}

void Player::OnKeyDown(wxKeyEvent& event)
{
    // Ctrl is read from the keyboard state, so it is seen whichever key comes down with it.
    if (wxGetKeyState(WXK_CONTROL))
        CtrlPressed();
    // Shift changes how the aids are drawn (squares, circles, straight scissors lines). A motion
    // event at the current pointer position redraws them without the mouse moving.
    if (event.GetKeyCode() == WXK_SHIFT) {
        const wxPoint at = ScreenToClient(wxGetMousePosition());
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(at);
        motion.SetEventObject(this);
        OnMotion(motion);
    }
    event.Skip();
}

void Player::OnKeyUp(wxKeyEvent& event)
{
    // Any key release re-arms ctrlBoxArmed.
    ctrlBoxArmed = true;
    // Escape leaves the plain original view.
    if (event.GetKeyCode() == WXK_ESCAPE) {
        plainFrame = false;
        RequestRepaint(false);
    } else if (event.GetKeyCode() == WXK_SHIFT) {
        const wxPoint at = ScreenToClient(wxGetMousePosition());
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(at);
        motion.SetEventObject(this);
        OnMotion(motion);
    }
    event.Skip();
}

void Player::SelectBrushTool()
{
    // Called from another thread, it posts itself to the GUI thread.
    if (!wxThread::IsMain()) {
        CallAfter([this] { SelectBrushTool(); });
        return;
    }
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    // A brush toggle marked as down, handled by the parent's event handler as if the button had
    // been pressed.
    wxCommandEvent press(wxEVT_TOGGLEBUTTON, ID_TOOL_BRUSH);
    press.SetInt(1);
    press.SetEventObject(this);
    parent->GetEventHandler()->ProcessEvent(press);
}

// --- Media ------------------------------------------------------------------------------

bool Player::LoadImageFile(const wxString& path, std::vector<std::uint8_t>& rgb, int& width, int& height) const
{
    const std::string file = path.utf8_string();
    // A picture too large to work on is not read at all.
    int headerWidth = 0, headerHeight = 0;
    // When pictureFileSize reads the header size (returns 1), a size mediaSizeAllowed rejects
    // stops here before decoding.
    if (pictureFileSize(file.c_str(), &headerWidth, &headerHeight) == 1 && !mediaSizeAllowed(headerWidth, headerHeight))
        return false;
    cv::Mat image = cv::imread(file, cv::IMREAD_COLOR);
    if (!image.empty()) {
        // OpenCV decodes to BGR, while every buffer here holds RGB.
        cv::cvtColor(image, image, cv::COLOR_BGR2RGB);
    } else if (wxThread::IsMain()) {
        // Formats OpenCV does not read (GIF, ...) through the toolkit, on the GUI thread.
        wxImage picture;
        wxLogNull quiet;
        if (!picture.LoadFile(path, wxBITMAP_TYPE_ANY) || !picture.IsOk())
            return false;
        // wxImage data is already packed RGB; clone copies it so the Mat outlives the wxImage.
        image = cv::Mat(picture.GetHeight(), picture.GetWidth(), CV_8UC3, picture.GetData()).clone();
    } else {
        return false;
    }
    // Checked again on the decoded size, which covers pictures whose header size could not be
    // read.
    if (!mediaSizeAllowed(image.cols, image.rows))
        return false;
    width = image.cols;
    height = image.rows;
    // Copies the continuous Mat as packed RGB rows, width*height*3 bytes.
    rgb.assign(image.datastart, image.dataend);
    return !rgb.empty();
}

void Player::GetImageFileSize(const wxString& path, int& width, int& height)
{
    // Both stay -1 when neither OpenCV nor the toolkit can read the file. IMREAD_UNCHANGED keeps
    // the file's channels, since only the size is used.
    width = height = -1;
    const std::string file = path.utf8_string();
    cv::Mat image = cv::imread(file, cv::IMREAD_UNCHANGED);
    if (!image.empty()) {
        width = image.cols;
        height = image.rows;
        return;
    }
    wxImage picture;
    wxLogNull quiet;
    if (picture.LoadFile(path, wxBITMAP_TYPE_ANY) && picture.IsOk()) {
        width = picture.GetWidth();
        height = picture.GetHeight();
    }
}

void Player::SetMediaPath(const wxString& path)
{
    mediaPath = path;
    const std::string text = path.utf8_string();
    mediaExtension = wxString::FromUTF8(MediaExtension(text));
    mediaBasePath = wxString::FromUTF8(MediaBasePath(text));
}

void Player::AllocateBuffers()
{
    // Each frame buffer is width*height*3 bytes and maskScratch is one byte per pixel; 1920x1080
    // gives 6220800 bytes per frame buffer.
    const std::size_t pixels = static_cast<std::size_t>(frameWidth) * frameHeight;
    originalFrame.assign(pixels * 3, 0);
    compositeFrame.assign(pixels * 3, 0);
    workingFrame.assign(pixels * 3, 0);
    displayFrame.assign(pixels * 3, 0);
    maskScratch.assign(pixels, 0);
    // displayImage wraps displayFrame without copying, so it must be rebuilt whenever
    // displayFrame's storage changes, as ComposeForPaint does after effects.
    displayImage = std::make_unique<wxImage>(frameWidth, frameHeight, displayFrame.data(), true);
    ownWeights.clear();
    // The frame size also goes into VertexList's static members, shared by every list.
    VertexList::frameWidth = frameWidth;
    VertexList::frameHeight = frameHeight;
    // A new scissors tracer for the new size, which must then be bound again.
    scissors = std::make_unique<ScissorsTracer>(frameWidth, frameHeight);
    tools.tracerBound = false;
}

void Player::OpenVideo(int width, int height, const std::uint8_t* picture, void* context)
{
    if (IsMediaOpen())
        CloseMedia();   // a second open replaces the first one's buffers
    // A non-positive size leaves nothing open after the old media is closed.
    if (width <= 0 || height <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(semaphore);
        frameWidth = width;
        frameHeight = height;
        exportSettings.MediaOpened(MEDIAKIND_VIDEO, width, height);
        AllocateBuffers();
        // The decoder's buffer is kept, not copied; SetCurrentFrame copies from it for each frame.
        decoderPicture = picture;
        decoderContext = context;
        if (picture) {
            // picture must hold at least width*height*3 bytes, the amount memcpy reads.
            std::memcpy(originalFrame.data(), picture, originalFrame.size());
            std::memcpy(workingFrame.data(), picture, workingFrame.size());
        }
        geometry.frameWidth = width;
        geometry.frameHeight = height;
        currentFrame = 0;
        videoOpen = true;
    }
    if (wxWindow* parent = GetParent())
        parent->SetSize(1, 1);
    Relayout();
}

bool Player::OpenSequence(const wxString& path)
{
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    // The first picture is read before anything is closed, so a failure leaves the open media as
    // it was.
    if (!LoadImageFile(path, rgb, w, h))
        return false;
    if (IsMediaOpen())
        CloseMedia();
    {
        std::lock_guard<std::mutex> lock(semaphore);
        frameWidth = w;
        frameHeight = h;
        exportSettings.MediaOpened(MEDIAKIND_SEQUENCE, w, h);
        AllocateBuffers();
        frameImage = std::move(rgb);
        // originalFrame and workingFrame get copies, while frameImage keeps the picture for
        // SetCurrentFrame.
        originalFrame = frameImage;
        workingFrame = frameImage;
        geometry.frameWidth = w;
        geometry.frameHeight = h;
        currentFrame = 0;
        videoOpen = true;
    }
    if (wxWindow* parent = GetParent())
        parent->SetSize(1, 1);
    Relayout();
    return true;
}

bool Player::OpenImage(const wxString& path)
{
    tools.tracerBound = false;
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    if (!LoadImageFile(path, rgb, w, h))
        return false;
    if (IsMediaOpen())
        CloseMedia();
    {
        std::lock_guard<std::mutex> lock(semaphore);
        frameWidth = w;
        frameHeight = h;
        // An image uses its own export settings and sets only imageOpen.
        imageExportSettings.ImageOpened(w, h);
        AllocateBuffers();
        frameImage = std::move(rgb);
        originalFrame = frameImage;
        workingFrame = frameImage;
        geometry.frameWidth = w;
        geometry.frameHeight = h;
        imageOpen = true;
    }
    if (wxWindow* parent = GetParent())
        parent->SetSize(1, 1);
    Relayout();
    return true;
}

void Player::CloseMedia()
{
    {
        std::lock_guard<std::mutex> lock(semaphore);
        originalFrame.clear();
        // shrink_to_fit releases the memory as well as the contents.
        originalFrame.shrink_to_fit();
        maskScratch.clear();
        maskScratch.shrink_to_fit();
        compositeFrame.clear();
        compositeFrame.shrink_to_fit();
        workingFrame.clear();
        workingFrame.shrink_to_fit();
        displayImage.reset();
        displayFrame.clear();
        displayFrame.shrink_to_fit();
        frameImage.clear();
        frameImage.shrink_to_fit();
        unreadablePicture.clear();
        viewPixels.clear();
        maskClipboard.reset();
        scissors.reset();
        ResetTools();
        eccStartMask.reset();   // bound to a work buffer that goes with the project
        selectedMask = nullptr;
        frameMasks.Reset();
        decoderPicture = nullptr;
        decoderContext = nullptr;
        frameCount = 0;
        exportSettings.MediaClosed();
        videoOpen = false;
        imageOpen = false;
    }
    // Refresh(true) also erases, so the grey no-media paint replaces the frame; off the GUI thread
    // it is posted there.
    if (wxThread::IsMain())
        Refresh(true);
    else
        CallAfter([this] { Refresh(true); });
}

bool Player::LoadSequenceImage(const wxString& path)
{
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    // The file is decoded before the lock is taken, so painting is not held up meanwhile.
    const bool loaded = LoadImageFile(path, rgb, w, h);
    std::lock_guard<std::mutex> lock(semaphore);
    // Only with a video or sequence open, both of which set videoOpen.
    if (!videoOpen || frameWidth <= 0)
        return false;
    if (!loaded) {
        // Showing the picture before would let the user draw on, and export, the wrong one.
        frameImage.assign(static_cast<std::size_t>(frameWidth) * frameHeight * 3, kUnreadableGrey);
        workingFrame = frameImage;
        unreadablePicture = path;
        return false;
    }
    unreadablePicture.clear();
    if (w != frameWidth || h != frameHeight) {
        // An image of another size than the first is brought to the frame size.
        cv::Mat in(h, w, CV_8UC3, rgb.data());
        cv::Mat out;
        cv::resize(in, out, cv::Size(frameWidth, frameHeight), 0, 0, cv::INTER_AREA);
        rgb.assign(out.datastart, out.dataend);
    }
    // frameImage keeps the picture, and SetCurrentFrame copies it on to the original and display
    // frames.
    frameImage = std::move(rgb);
    workingFrame = frameImage;
    return true;
}

void Player::TakeLoadedPicture(const std::uint8_t* rgb)
{
    std::lock_guard<std::mutex> lock(semaphore);
    if (!videoOpen || frameWidth <= 0 || !rgb)
        return;
    unreadablePicture.clear();
    // rgb must hold width*height*3 bytes at the current frame size. The other frame buffers change
    // only in SetCurrentFrame.
    frameImage.assign(rgb, rgb + static_cast<std::size_t>(frameWidth) * frameHeight * 3);
}

void Player::SetCurrentFrame(int frame, bool drawNow)
{
    {
        std::lock_guard<std::mutex> lock(semaphore);
        // tracerBound is cleared even when nothing is open.
        tools.tracerBound = false;
        if (!IsMediaOpen() || workingFrame.empty())
            return;
        // A video copies from the decoder's buffer, and a sequence from frameImage when the sizes
        // match; otherwise workingFrame keeps its bytes.
        if (mediaKind == MEDIAKIND_VIDEO && decoderPicture)
            std::memcpy(workingFrame.data(), decoderPicture, workingFrame.size());
        else if (mediaKind == MEDIAKIND_SEQUENCE && frameImage.size() == workingFrame.size())
            std::memcpy(workingFrame.data(), frameImage.data(), workingFrame.size());
        // For a video the loaded image is the working frame itself.
        const std::vector<std::uint8_t>& loaded =
            (mediaKind == MEDIAKIND_VIDEO || frameImage.size() != workingFrame.size()) ? workingFrame : frameImage;
        // A sequence whose frameImage size differs also falls back to workingFrame as the source.
        std::memcpy(originalFrame.data(), loaded.data(), originalFrame.size());
        std::memcpy(displayFrame.data(), loaded.data(), displayFrame.size());
        currentFrame = frame;
    }
    // The repaint is requested outside the lock, because painting takes the same non-recursive
    // mutex.
    RequestRepaint(drawNow);
}

// --- Thumbnail and mask import -------------------------------------------------------------

std::unique_ptr<std::uint8_t[]> Player::MakeThumbnail(int)
{
    std::lock_guard<std::mutex> lock(semaphore);
    if (!selectedMask || selectedMask->IsEmpty() || workingFrame.empty())
        return nullptr;
    // The parent's background colour is passed when there is a parent, else the canvas's own.
    const wxColour bg = GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
    return ombrelix::MakeThumbnail(workingFrame.data(), frameWidth, frameHeight, selectedMask->GetBoundingBox(),
                                   bg.Red(), bg.Green(), bg.Blue());
}

void Player::ImportMask()
{
    if (!prompter || !IsMediaOpen())
        return;
    std::string path;
    // A translated filter made of description|pattern pairs, as the file dialog reads them.
    const std::string wildcard = prompter->Translate(
        "PNG files (*.png)|*.png|GIF files (*.gif)|*.gif|JPEG files (*.jpg)|*.jpg|All files (*.*)|*.*");
    if (!prompter->ChooseFile(prompter->Translate("Select file (black mask over white background)"), wildcard,
                              false, path) ||
        path.empty())
        return;
    ImportMaskFromFile(wxString::FromUTF8(path));
}

bool Player::ImportMaskFromFile(const wxString& path)
{
    if (!IsMediaOpen())
        return false;
    // The mask goes to the selected layer; with none there is nothing to import into.
    const int selectedLayer = GetSelectedLayer();
    // A locked layer, or one without a buffer, also refuses the import.
    if (selectedLayer == -1 || !layerBuffers || !layerBuffers->Find(selectedLayer) || IsLayerLocked(selectedLayer))
        return false;
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    try {
        // A drawing on a transparent page: what is transparent is paper.
        if (!ReadTransparentPictureOnWhite(path.utf8_string(), rgb, w, h) && !LoadImageFile(path, rgb, w, h))
            return false;
    } catch (const std::exception&) {
        return false;   // a picture too large to decode counts as unreadable
    }
    // The picture is checked before anything is removed: too large a picture, or one
    // without a usable outline, leaves the layer's masks as they are.
    std::vector<Vertex> outline;
    // A picture of a size that cannot be imported leaves the outline empty, so it fails the
    // three-point test below.
    if (IsImportablePicture(w, h)) {
        const cv::Mat picture(h, w, CV_8UC3, rgb.data());
        outline = ImportedOutline(ImportedMaskBytes(picture, frameWidth, frameHeight), frameWidth, frameHeight);
    }
    // Fewer than three points enclose no area, so nothing is changed and a message is shown.
    if (outline.size() < 3) {
        if (prompter)
            prompter->Message(prompter->Translate("Could not load the mask"));
        return false;
    }
    // Any gesture in progress is given up before the layer is changed.
    GiveUpGesture();
    UndoStep step(GetModel());
    if (selectedMask) {
        // The current selection is remembered, and the frame's masks are deleted and reloaded,
        // before the new list is created.
        RememberSelected();
        DeleteMasksAndReload(currentFrame);
    }
    LayerBuffer* buffer = BufferForSelectedLayer();
    // A new list on the selected layer's buffer, with one vertex per outline point.
    auto* created = new VertexList(selectedLayer, buffer);
    for (const Vertex& v : outline)
        created->Append(v.x, v.y);
    SendNewMask(selectedLayer, currentFrame, created, false, true);
    // The layer model took the list over; it is used only if the model kept it.
    VertexList* stored = GetModel() ? GetModel()->GetMaskPolygon(selectedLayer, currentFrame) : nullptr;
    // If the model kept no list or another one, the selection is cleared and the import reports
    // failure.
    if (!stored || stored != created) {
        selectedMask = nullptr;
        return false;
    }
    selectedMask = stored;
    stored->CenterInFrame();
    // Simplified before it is recorded, so the journal and the saved file hold what shows.
    stored->FillMask();
    SimplifyPolygon(*stored);
    // The change is sent only after simplifying. The frame's masks are then reloaded so the paint
    // shows the stored list.
    SendMaskChanged(selectedLayer, currentFrame, false, false);
    LoadFrameMasks(currentFrame);
    RequestRepaint(false);
    return true;
}

// --- Painting ---------------------------------------------------------------------------

float* Player::WeightBuffer()
{
    // The layer buffers' alpha map is used when it covers the frame. Otherwise ownWeights is used,
    // zeroed again whenever its size changes, for example after AllocateBuffers clears it.
    const std::size_t pixels = static_cast<std::size_t>(frameWidth) * frameHeight;
    if (layerBuffers && layerBuffers->alphaMap.size() >= pixels)
        return layerBuffers->alphaMap.data();
    if (ownWeights.size() != pixels)
        ownWeights.assign(pixels, 0.0f);
    return ownWeights.data();
}

void Player::OnEraseBackground(wxEraseEvent&)
{
    // With media open the paint covers everything. Without it, the background follows the margin
    // style: 0 white, 1 black, any other the default.
    if (IsMediaOpen())
        return;
    switch (settings.marginStyle) {
    case 0:
        SetBackgroundColour(*wxWHITE);
        break;
    case 1:
        SetBackgroundColour(*wxBLACK);
        break;
    default:
        SetBackgroundColour(wxNullColour);
    }
}

void Player::ScaleView()
{
    // An empty display frame passes null, which clears viewPixels.
    ScaleVisiblePart(displayFrame.empty() ? nullptr : displayFrame.data(), frameWidth, frameHeight, geometry,
                     viewPixels);
}

void Player::ComposeForPaint()
{
    // The frame's masks are loaded before the lock is taken.
    LoadFrameMasks(currentFrame);
    bool effects = false;
    {
        std::lock_guard<std::mutex> lock(semaphore);
        if (displayFrame.empty())
            return;
        const int selectedLayer = GetSelectedLayer();
        // selectedMask is refreshed from the selected layer on every paint.
        selectedMask = frameMasks.FindLayer(selectedLayer);
        const ViewGeometry& g = geometry;
        FrameComposer composer(frameWidth, frameHeight);
        float* weight = WeightBuffer();
        // The plain view is blacked out, then the original is copied over the geometry's pixel
        // range only.
        if (plainFrame) {
            std::memset(displayFrame.data(), 0, displayFrame.size());
            composer.CopyPlain(displayFrame.data(), originalFrame.data(), g.pixelRangeStart, g.pixelRangeEnd);
            ScaleView();
            return;
        }
        const int mode = settings.displayMode;
        // In every non-plain mode the surfaces are collected, which copies masks into their paint
        // canvases while the tools are idle.
        CollectSurfaces(frameMasks, selectedMask, mode, tools.Idle(), frameWidth, frameHeight, surfaces);
        // Effects are only flagged here and rendered after the lock is released.
        if (mode == DISPLAY_EFFECTS) {
            effects = true;
        } else if (IsSoftMatteDisplay(mode)) {
            // The selected layer's soft matte (displays no control selects).
            const VertexList* visible = selectedMask && !selectedMask->hidden ? selectedMask : nullptr;
            ComposeSoftMatte(mode, workingFrame.data(), visible, frameWidth, frameHeight, displayFrame.data());
            ScaleView();
        } else {
            composer.Compose(displayFrame.data(), originalFrame.data(), weight, surfaces, mode, settings.alpha,
                             settings.surfaceOn, g.pixelRangeStart, g.pixelRangeEnd);
            ScaleView();
        }
    }
    if (effects) {
        // The renderer takes the canvas lock itself.
        RenderEffects();
        std::lock_guard<std::mutex> lock(semaphore);
        // If rendering replaced displayFrame's storage, the wrapping image is rebuilt on the new
        // data.
        if (displayImage && displayImage->GetData() != displayFrame.data())
            displayImage = std::make_unique<wxImage>(frameWidth, frameHeight, displayFrame.data(), true);
        ScaleView();
    }
}

wxColour Player::SelectedLayerColour() const
{
    if (voManager) {
        const int id = GetSelectedLayer();
        // Without a model or a matching layer the colour is white.
        if (const VO* layer = voManager->FindLayer(id))
            return wxColour(layer->red, layer->green, layer->blue);
    }
    return *wxWHITE;
}

void Player::OnPaint(wxPaintEvent&)
{
    // Drawn off screen and shown at once, matching the paint background style set in the
    // constructor.
    wxAutoBufferedPaintDC dc(this);
    if (!IsMediaOpen()) {
        dc.SetBackground(*wxGREY_BRUSH);
        dc.Clear();
        brushPreviewOnce = false;   // nothing to preview it on
        return;
    }
    // Composition runs inside the paint, so every repaint recomposes the current frame.
    ComposeForPaint();
    const ViewGeometry& g = geometry;
    // Margins.
    switch (settings.marginStyle) {
    case 0:
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        break;
    case 1:
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        break;
    default:
        dc.SetPen(*wxGREY_PEN);
        dc.SetBrush(*wxGREY_BRUSH);
    }
    // Four bands around the view: left and top over the full client area, right after the view's
    // width, bottom under its height.
    dc.DrawRectangle(0, 0, g.marginLeft, g.clientHeight);
    dc.DrawRectangle(0, 0, g.clientWidth, g.marginTop);
    dc.DrawRectangle(g.marginLeft + g.viewWidth, 0, g.marginRight, g.clientHeight);
    dc.DrawRectangle(0, g.marginTop + g.viewHeight, g.clientWidth, g.marginBottom);
    // viewPixels is wrapped without copying, and the bitmap made from it is kept in viewBitmap.
    if (!viewPixels.empty()) {
        wxImage view(g.viewWidth, g.viewHeight, viewPixels.data(), true);
        viewBitmap = wxBitmap(view);
        dc.DrawBitmap(viewBitmap, g.marginLeft, g.marginTop, false);
    }
    // The plain original shows without aids or brush.
    if (plainFrame)
        return;
    {
        // The aids read the masks and tool state under the canvas lock; the brush is drawn after
        // the lock is released.
        std::lock_guard<std::mutex> lock(semaphore);
        DrawEditingAids(dc);
    }
    DrawBrush(dc);
}

void Player::DrawEditingAids(wxDC& dc)
{
    const ViewGeometry& g = geometry;
    const double zoom = g.zoom;
    const bool worker = WorkerRunning();
    const int mode = settings.displayMode;
    VertexList* mask = selectedMask;
    // The pointer's frame position converted back to window pixels.
    const int px = g.FrameToWindowX(pointerFrameX);
    const int py = g.FrameToWindowY(pointerFrameY);
    // A hidden or locked mask gets neither markers nor the move box.
    const bool usable = mask && !mask->hidden && !mask->locked;

    // Contour and vertex markers of the selected mask.
    if (usable && tools.Idle() && mode != DISPLAY_EFFECTS && mask->GetCount() > 0) {
        const wxColour colour(mask->red, mask->green, mask->blue);
        const int n = mask->GetCount();
        if (settings.contourOn) {
            dc.SetPen(wxPen(colour, settings.contourWidth, wxPENSTYLE_SOLID));
            dc.SetBrush(wxBrush(colour));
            for (int i = 0; i < n; ++i) {
                // Each segment joins vertex i-1 to vertex i, and (i+n-1)%n wraps vertex 0 back to
                // the last, closing the contour; n 4 draws 3-0, 0-1, 1-2, 2-3.
                const Vertex& a = (*mask)[(i + n - 1) % n];
                const Vertex& b = (*mask)[i];
                dc.DrawLine(g.FrameToWindowX(a.x), g.FrameToWindowY(a.y), g.FrameToWindowX(b.x),
                            g.FrameToWindowY(b.y));
            }
        }
        if (settings.vertexOn) {
            const int r = settings.vertexRadius;
            dc.SetBrush(wxBrush(colour));
            dc.SetPen(*wxBLACK_PEN);
            for (int i = 0; i < n; ++i) {
                const Vertex& v = (*mask)[i];
                const int vx = g.FrameToWindowX(v.x);
                const int vy = g.FrameToWindowY(v.y);
                // A circle 2r+1 wide centred on the vertex; a hot or selected vertex gets a second
                // circle inside it, 2 pixels narrower.
                dc.DrawEllipse(vx - r, vy - r, 2 * r + 1, 2 * r + 1);
                if (mask->IsHot(i) || mask->IsSelected(i))
                    dc.DrawEllipse(vx - r + 1, vy - r + 1, 2 * r - 1, 2 * r - 1);
            }
        }
    }

    const wxColour layerColour = SelectedLayerColour();
    const bool shift = wxGetKeyState(WXK_SHIFT);
    // polygonPoints holds x,y pairs in frame pixels, and point(i) converts pair i to window
    // pixels.
    auto point = [&](int i) {
        return wxPoint(g.FrameToWindowX(polygonPoints[2 * static_cast<std::size_t>(i)]),
                       g.FrameToWindowY(polygonPoints[2 * static_cast<std::size_t>(i) + 1]));
    };
    // Clamped to the array's capacity, and to 0 when negative.
    const int count = std::clamp(polygonCount, 0, kMaxPolygonPoints);
    // Polygon under construction.
    if (tools.polygonDrawing || (tools.scissorsTracing && shift)) {
        // With Shift held, scissors tracing draws this straight-line polygon too. The rubber band
        // runs from the last point to the pointer's view position, moved by the margins and the
        // scroll.
        dc.SetPen(wxPen(layerColour, 1));
        for (int i = 1; i < count; ++i)
            dc.DrawLine(point(i - 1), point(i));
        if (count > 0) {
            const wxPoint from = point(count < 2 ? 0 : count - 1);
            dc.DrawLine(from, wxPoint(g.marginLeft + pointerViewX - g.scrollX, g.marginTop + pointerViewY - g.scrollY));
        }
    }
    // Scissors circle and path.
    if (settings.currentTool == TOOL_SCISSORS) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(layerColour, 1));
        // The scissors radius is in frame pixels, zoomed and rounded; 10 at zoom 1.5 gives 15.
        const int R = static_cast<int>(settings.scissorsRadius * zoom + 0.5);
        dc.DrawEllipse(px - R, py - R, 2 * R, 2 * R);
        if (tools.scissorsTracing && !shift) {
            for (int i = 1; i < count; ++i)
                dc.DrawLine(point(i - 1), point(i));
            // The live points after the fixed ones are drawn 3 pixels thick, and the clamp keeps
            // count+live within kMaxPolygonPoints.
            const int live = std::clamp(scissorsLiveCount, 0, kMaxPolygonPoints - count);
            if (live > 0) {
                dc.SetPen(wxPen(layerColour, 3));
                // Starts at the segment leaving the last fixed point, or at point 1 with none
                // fixed; count 5 and live 3 draw 4-5, 5-6, 6-7.
                for (int i = std::max(count - 1, 0) + 1; i <= count + live - 1; ++i)
                    dc.DrawLine(point(i - 1), point(i));
                dc.SetPen(wxPen(layerColour, 1));
            }
            // A thin line then joins the path's last point to the pointer.
            if (count + live > 0)
                dc.DrawLine(point(std::max(count + live - 1, 0)), wxPoint(px, py));
        }
    }
    // Point markers and the first point of the polygon under construction.
    if ((tools.polygonDrawing || tools.scissorsTracing) && count > 0) {
        const int r = settings.vertexRadius;
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(layerColour));
        if (settings.vertexOn)
            for (int i = 0; i < count; ++i) {
                const wxPoint p = point(i);
                dc.DrawEllipse(p.x - r, p.y - r, 2 * r + 1, 2 * r + 1);
            }
        // The first point's marker is 2 pixels with no vertex radius, else twice the radius. It
        // doubles when the pointer is within the hot radius, converted to frame pixels: 6 at zoom
        // 2 gives 4.5.
        int E = r == 0 ? 2 : 2 * r;
        const int dx = static_cast<int>(std::fabs(pointerFrameX - polygonPoints[0]));
        const int dy = static_cast<int>(std::fabs(pointerFrameY - polygonPoints[1]));
        if (std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) <
            settings.vertexHotRadius / zoom + 1.5)
            E *= 2;
        const wxPoint first = point(0);
        dc.DrawEllipse(first.x - E, first.y - E, 2 * E + 1, 2 * E + 1);
    }
    // Rectangle or ellipse drags.
    const bool rect = tools.rectangleDrawing || tools.rectangleErasing;
    const bool ell = tools.ellipseDrawing || tools.ellipseErasing;
    if (rect || ell) {
        const bool drawing = tools.rectangleDrawing || tools.ellipseDrawing;
        dc.SetPen(drawing ? wxPen(layerColour, 1) : *wxBLACK_PEN);
        const int sx = g.FrameToWindowX(dragStartX);
        const int sy = g.FrameToWindowY(dragStartY);
        // x always follows the pointer; with Shift only the end's y comes from ApplySquareRule.
        const int ex = px;
        int ey = py;
        if (shift)   // squares and circles
            ey = g.FrameToWindowY(ApplySquareRule(dragStartX, dragStartY, pointerFrameX, pointerFrameY).y);
        if (rect) {
            dc.DrawLine(sx, sy, ex, sy);
            dc.DrawLine(ex, sy, ex, ey);
            dc.DrawLine(ex, ey, sx, ey);
            dc.DrawLine(sx, ey, sx, sy);
        } else {
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // The ellipse is centred on the drag start with the drag's extents as radii, so it
            // spans twice the dragged distance.
            const int rx = std::abs(ex - sx);
            const int ry = std::abs(ey - sy);
            dc.DrawEllipse(sx - rx, sy - ry, 2 * rx, 2 * ry);
        }
    }
    // Move box, or else the selection frame.
    bool moveBox = false;
    // Only with the move/resize tool, no worker running, and a usable, non-empty selected mask.
    if (!worker && settings.currentTool == TOOL_MOVE_RESIZE && usable && mask->GetCount() > 0) {
        moveBox = true;
        const BoundingBox box = mask->GetBoundingBox();
        // Exact window coordinates keep the box from drifting by rounding at high zoom; width and
        // height add one to take in the last pixel.
        const double x0d = g.FrameToWindowXExact(box.xMin);
        const double x1d = g.FrameToWindowXExact(box.xMax);
        const double y0d = g.FrameToWindowYExact(box.yMin);
        const double y1d = g.FrameToWindowYExact(box.yMax);
        const int w = static_cast<int>(x1d - x0d + 1);
        const int h = static_cast<int>(y1d - y0d + 1);
        const int x0 = static_cast<int>(x0d);
        const int y0 = static_cast<int>(y0d);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(boxPenDark);
        dc.DrawRectangle(x0, y0, w, h);
        dc.SetPen(boxPenLight);
        dc.DrawRectangle(x0, y0, w, h);
        dc.SetPen(handlePen);
        dc.SetBrush(*wxWHITE_BRUSH);
        // Eight 9x9 handles centred on the corners and edge midpoints (offset 4), with the centre
        // cell skipped.
        const int hx[3] = {x0 - 4, x0 + w / 2 - 4, x0 + w - 4};
        const int hy[3] = {y0 - 4, y0 + h / 2 - 4, y0 + h - 4};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (!(i == 1 && j == 1))
                    dc.DrawRectangle(hx[i], hy[j], 9, 9);
    }
    // Otherwise, in the mask overlay mode with idle tools, a frame about one zoomed pixel plus 7
    // pixels outside the bounding box; the light frame is one pixel larger all round.
    if (!moveBox && mode == DISPLAY_MASK_OVERLAY && !worker && mask && tools.Idle() && mask->GetCount() > 0) {
        const BoundingBox box = mask->GetBoundingBox();
        const int x = static_cast<int>(g.FrameToWindowXExact(box.xMin) - zoom - 7);
        const int y = static_cast<int>(g.FrameToWindowYExact(box.yMin) - zoom - 7);
        const int W = static_cast<int>((box.xMax - box.xMin + 2) * zoom + 15);
        const int H = static_cast<int>((box.yMax - box.yMin + 2) * zoom + 15);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(boxPenDark);
        dc.DrawRectangle(x, y, W, H);
        dc.SetPen(boxPenLight);
        dc.DrawRectangle(x - 1, y - 1, W + 2, H + 2);
    }
    // Rotation cross and angle.
    if (tools.rotating) {
        dc.SetPen(*wxBLACK_PEN);
        const int cx = g.FrameToWindowX(rotationCentreX);
        const int cy = g.FrameToWindowY(rotationCentreY);
        dc.DrawLine(cx - 10, cy, cx + 10, cy);
        dc.DrawLine(cx, cy - 10, cx, cy + 10);
        // The angle with two decimals, beside the 10-pixel cross at the rotation centre.
        dc.DrawText(wxString::Format(wxString::FromUTF8("%.2f\xC2\xB0"), ShownRotationDegrees(rotationAngle)),
                    cx + 15, cy - 8);
    }
}

void Player::DrawBrush(wxDC& dc)
{
    const ViewGeometry& g = geometry;
    const double zoom = g.zoom;
    const wxColour colour = SelectedLayerColour();
    // The radius plus half a frame pixel, zoomed and rounded; radius 4 at zoom 2 gives 9.
    const int q = static_cast<int>((settings.brushRadius + 0.5) * zoom + 0.5);
    // The one-time preview after a radius change sits at the client centre and is cleared once
    // drawn.
    if (brushPreviewOnce) {
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(wxPen(colour, 1));
        const int cx = g.clientWidth / 2;
        const int cy = g.clientHeight / 2;
        dc.DrawEllipse(cx - q, cy - q, 2 * q, 2 * q);
        brushPreviewOnce = false;
    }
    if (settings.currentTool == TOOL_BRUSH && pointerInside && !WorkerRunning() && !tools.panning) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // Black outline while erasing, the layer's colour while painting.
        dc.SetPen(wxPen(tools.brushErasing ? *wxBLACK : colour, 2));
        // The pointer snaps to its frame pixel, so the outline moves in whole pixels.
        const int fx = g.WindowToFrameX(g.pointerWindow.x);
        const int fy = g.WindowToFrameY(g.pointerWindow.y);
        // Centred on that pixel's middle through zoom/2: fx 10, zoom 3, margin 20 and no scroll
        // give 30+20+1.5, rounded to 52.
        const int cx = static_cast<int>(fx * zoom + g.marginLeft - g.scrollX + zoom / 2 + 0.5);
        const int cy = static_cast<int>(fy * zoom + g.marginTop - g.scrollY + zoom / 2 + 0.5);
        dc.DrawEllipse(cx - q, cy - q, 2 * q, 2 * q);
        // Under two window pixels of radius, four arms starting 4 pixels out mark where a tiny
        // brush is.
        if (settings.brushRadius * zoom < 2) {
            dc.DrawLine(cx + 4, cy, cx + 15, cy);
            dc.DrawLine(cx - 4, cy, cx - 15, cy);
            dc.DrawLine(cx, cy + 4, cx, cy + 15);
            dc.DrawLine(cx, cy - 4, cx, cy - 15);
        }
    }
}
