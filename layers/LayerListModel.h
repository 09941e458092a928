#pragma once
// The layer list without windows: one row record per layer in depth order, the selected
// row, the time-line frame selection and cursor, the enabling rule of the layer tools,
// the effect clipboard and every command the layer panel sends to the main window. The
// window classes (LayerManager, Header, the ruler and the mask rows) are thin layers over
// it; tests drive it with a recording host and no display.
//
// Everything here runs on the GUI thread, except the readers of the selection
// (GetSelectedObjectId, GetSelectionRange), which the worker thread may call while it
// plays or tracks: they read values kept in atomics.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "project/FrameCommand.h"

namespace ombrelix {

class Prompter;
class VO;
class VOManager;
class LayerListModel;

// Height of one layer row in pixels, and of the time ruler.
inline constexpr int kLayerRowHeight = 26;
inline constexpr int kRulerHeight = 27;

// Ids of the header's menu entries, tools and colour picker.
enum HeaderId : int {
    HEADER_MENU_RENAME = 0,
    HEADER_MENU_REMOVE = 1,
    HEADER_MENU_COPY_EFFECTS = 2,
    HEADER_MENU_PASTE_EFFECTS = 3,
    HEADER_COLOUR_PICKER = 4,
    HEADER_TOOL_VISIBLE = 20,
    HEADER_TOOL_LOCKED = 21,
};

// Ids of the layer panel's own controls.
enum LayerPanelId : int {
    LAYER_ZOOM_SLIDER = 1,
    LAYER_SPLITTER = 2,
    LAYER_TOOL_ADD = 3,
    LAYER_TOOL_DELETE = 4,
    LAYER_TOOL_UP = 5,
    LAYER_TOOL_DOWN = 6,
    LAYER_TEXT_CURRENT_FRAME = 7,
    LAYER_TEXT_HOURS = 8,
    LAYER_TEXT_MINUTES = 9,
    LAYER_TEXT_SECONDS = 10,
    LAYER_TEXT_FRAMES = 11,
    LAYER_RULER = 12,
    LAYER_TOOL_FIND_CURSOR = 15,
    LAYER_TOOL_FIT = 16,
    LAYER_TOOL_ZOOM_IN = 17,
    LAYER_TOOL_ZOOM_OUT = 18,
};

// The main window as the layer panel sees it: it carries out each command before the
// send returns (ignoring it while no media is open) and says whether its worker thread
// (playback or continuous tracking) exists. It also shows the panel's notes to the user
// (in its status bar), until the user's next action.
class LayerPanelHost : public FrameCommandSink {
public:
    virtual bool IsWorkerRunning() const = 0;
    virtual void ShowNote(const std::string& text) {}
};

// A row's picture in the header column (the Header window). Deleted with its row.
class LayerRowView {
public:
    virtual ~LayerRowView() = default;
    // Repaints at once from the row's fields.
    virtual void RefreshView() {}
    // The name shown.
    virtual std::string GetName() const = 0;
    virtual void SetName(const std::string& name) = 0;
    // Shows the view once the row is in place.
    virtual void ShowView() {}
};

// What the layer panel's windows do when the list changes. Every call has a default that
// does nothing, so the list also works without windows.
class LayerPanelView {
public:
    virtual ~LayerPanelView() = default;
    // The header of a new row (hidden until ShowView); null for none.
    virtual std::unique_ptr<LayerRowView> CreateRowView(class LayerItem& row) { return nullptr; }
    // The rows were added, removed or reordered: headers placed again, the mask rows' row
    // count and scroll sizes updated.
    virtual void RowsChanged() {}
    // Repaints one row's strip in the mask rows (erasing it first).
    virtual void RefreshRowStrip(int depth) {}
    // Repaints the selected row's strip.
    virtual void RefreshSelectedRow() {}
    // Moves the mask rows' row highlight.
    virtual void SetHighlightRow(int depth) {}
    // Enables the four layer tools (add, delete, up, down).
    virtual void ApplyLayerTools(bool add, bool remove, bool up, bool down) {}
    // Enables the zoom slider and the zoom tools.
    virtual void ApplyZoomTools(bool enabled) {}
    // The cursor frame moved.
    virtual void CursorMoved(int previous, int current) {}
    // Repaints the whole panel.
    virtual void RepaintPanel() {}
};

// One row of the layer panel. Its position in the list is its depth (0 = top row), which
// is also the layer's depth in the model. It keeps copies of the layer's flags.
class LayerItem {
public:
    // Made only by the list's InsertLayer. The hidden and locked flags come from the
    // layer with objectId in the model (both set for -1).
    LayerItem(LayerListModel* manager, VO* layer, int depth, int objectId);
    ~LayerItem();
    LayerItem(const LayerItem&) = delete;
    LayerItem& operator=(const LayerItem&) = delete;

    // Selects or deselects the row: nothing when the flag already has that value; else
    // the header repaints, the layer's selected flag follows (not journaled) and, when
    // selecting, the mask rows move their highlight to the row.
    void SetSelected(bool selected);
    void SetName(const std::string& name);
    std::string GetName() const;
    void RefreshHeader();

    LayerRowView* GetHeader() const { return header.get(); }
    void SetHeader(std::unique_ptr<LayerRowView> view);
    int GetDepth() const { return depth; }
    void SetDepth(int d) { depth = d; }
    int GetObjectId() const { return objectId; }
    void SetObjectId(int id) { objectId = id; }
    bool IsSelected() const { return selected; }
    bool IsDirty() const { return dirty; }
    void SetDirty(bool d) { dirty = d; }
    bool IsLocked() const { return locked; }
    bool IsHidden() const { return hidden; }
    void SetLocked(bool l) { locked = l; dirty = true; }
    void SetHidden(bool h) { hidden = h; dirty = true; }
    // Clears the selected flag without repaint or model write.
    void ClearSelected() { selected = false; dirty = true; }
    VO* GetObject() const { return object; }
    LayerListModel* GetManager() const { return manager; }

    // The layer colour as the header shows it.
    void GetColour(unsigned char& r, unsigned char& g, unsigned char& b) const { r = red; g = green; b = blue; }

    LayerListModel* manager;
    VO* object;            // the layer record in the model; not owned
    int depth;
    int objectId;          // -1: no layer
    bool selected = false;
    bool hidden = false;
    bool locked = false;
    bool dirty = true;     // the header has something new to show
    int tickSpacing = 25;
    unsigned char red = 0, green = 0, blue = 0;

private:
    std::unique_ptr<LayerRowView> header;
};

// The rows in row order; position = depth.
using VO_Layer_List = std::vector<std::unique_ptr<LayerItem>>;

// Which entries of a header's context menu are enabled.
struct HeaderMenuState {
    bool rename = false;
    bool remove = false;
    bool copyEffects = true;
    bool pasteEffects = false;
};

// Which layer tools are enabled.
struct LayerToolState {
    bool add = false;
    bool remove = false;
    bool up = false;
    bool down = false;
};

class LayerListModel {
public:
    LayerListModel();
    virtual ~LayerListModel();
    LayerListModel(const LayerListModel&) = delete;
    LayerListModel& operator=(const LayerListModel&) = delete;

    // Receiver of the commands (the main window); null sends nothing.
    void SetHost(LayerPanelHost* h) { host = h; }
    LayerPanelHost* GetHost() const { return host; }
    // The windows; null for none.
    void SetView(LayerPanelView* v) { view = v; }
    // Answers the delete confirmation and the rename entry.
    void SetPrompter(Prompter* p) { prompter = p; }
    Prompter* GetPrompter() const { return prompter; }
    bool IsWorkerRunning() const { return host && host->IsWorkerRunning(); }

    // --- Calls of the main window after it changed the model --------------------------
    // Adds a row for the layer one below the selected row (at the end with none), moves
    // the deeper rows down and selects the new row.
    void InsertLayer(VO* layer, int objectId);
    // Removes the row and selects the row that takes its place (the new last row when it
    // was the last); sends command 7. Nothing for an unknown id.
    void RemoveLayer(int objectId);
    // Swap the selected row with its upper / lower neighbour (none at the end), then
    // command 28 and the tools, also without a swap.
    void MoveSelectedLayerUp();
    void MoveSelectedLayerDown();
    // Exchanges two rows; each takes its new position as depth. Ignores positions that
    // hold no row.
    void SwapRows(int rowA, int rowB);
    void SetLayerName(int objectId, const std::string& name);
    void SetLayerLocked(int objectId, bool locked);
    void SetLayerHiddenLocked(int objectId, bool hidden, bool locked);
    void RefreshLayerRow(int objectId);
    // Selects the row of that layer without a command (none for an unknown id).
    void SelectLayer(int objectId);
    // Selects the row at that position and sends command 7 (with the layer id, -1 when
    // the position holds no row).
    void SelectRow(int row);
    void DeselectAll();
    // Empties the list (project closed). Zoom, fit mode, frame rate and tick spacing stay.
    void Reset();
    void SetTickSpacing(int frames);

    // --- Tools ----------------------------------------------------------------------------
    // The enabling rule of tools 3 to 6.
    LayerToolState ComputeLayerTools() const;
    void UpdateLayerTools();
    void DisableLayerTools();
    // Enables the zoom slider and tools after media or a project was opened; the layer
    // tools follow their rule.
    void EnableTools();
    // Handlers of tools 3 to 6. Delete asks for confirmation first.
    void AddLayerTool();
    void DeleteLayerTool();
    void LayerUpTool();
    void LayerDownTool();

    // --- Time line ------------------------------------------------------------------------
    // Moves the cursor; while playing, the frame selection follows it.
    void SetCurrentFrame(int frame);
    // -1 keeps an end.
    void SetSelection(int first, int last);
    void SetSelectionEnd(int frame);
    void SetSelectionStart(int frame) { selectionStart = frame; }
    // The selection becomes the current frame alone.
    void CollapseSelection();
    // The frame under position x of a drag, for the first frame in view and the pixels per
    // frame, within 0 .. frameCount - 1; -1 when there is no media or no width.
    int FrameAtPosition(double x, int firstVisibleFrame, double pixelsPerFrame) const;
    // A drag with the left button to that position: extends the selection from its anchor
    // when a row is selected and the drag did not start on the ruler, else selects the
    // single frame; then seeks there. Ignored with no media.
    void DragTo(double x, int firstVisibleFrame, double pixelsPerFrame);

    // --- Readers ---------------------------------------------------------------------------
    // Id of the first selected row, -1 with none.
    int GetSelectedObjectId() const;
    LayerItem* GetSelectedLayer() const;
    LayerItem* FindLayer(int objectId) const;
    LayerItem* GetItemAtRow(int row) const;
    int GetObjectIdAtRow(int row) const;
    int GetBottomLayerId() const;
    // The frame selection ordered, within 0 .. frameCount - 1 while media is open.
    void GetSelectionRange(int& first, int& last) const;
    int GetUpperNeighbourId(int objectId) const;
    int GetLowerNeighbourId(int objectId) const;
    int GetSelectedDepth() const;
    int GetRowCount() const { return rowCount; }
    // Whether that row record is still in the list (a command may have removed it).
    bool Holds(const LayerItem* row) const;
    VOManager* GetLayerModel() const { return layerModel; }

    // --- Effect clipboard -------------------------------------------------------------
    // Copies the selected layer's effect settings text.
    void CopyEffects();
    // Gives the selected layer the copied settings (slots and text, one history step) and
    // sends command 7. Nothing before anything was copied.
    void PasteEffects();
    bool HasEffectClipboard() const { return effectClipboardFilled; }

    // --- Header actions -------------------------------------------------------------------
    // A click on a header: selects its row (collapsing the frame selection) and sends
    // command 7, unless the row already is the selected one.
    void HeaderClicked(LayerItem& row);
    // Before a header's context menu: false while the worker runs (no menu). Selects the
    // row like a click.
    bool HeaderMenuRequested(LayerItem& row);
    HeaderMenuState GetHeaderMenuState(const LayerItem& row) const;
    // Renames the row's layer: the header shows the text and command 29 goes out.
    void RenameRow(LayerItem& row, const std::string& name);
    // Asks the rename text through the prompter; false when cancelled or no prompter.
    bool AskRename(LayerItem& row);
    // The header's Remove entry: confirmation, then command 6.
    void RemoveRowAsked();
    // The header's visible and lock tools.
    void VisibleToolClicked(LayerItem& row);
    void LockToolClicked(LayerItem& row);
    // The command the lock tool sends for those flags; -1 for none.
    static int LockToolCommand(bool hidden, bool locked);
    static int VisibleToolCommand(bool hidden);
    // A colour picked in a header: the row becomes the selected one (no command), the
    // model stores the colour with history and command 33 goes out.
    void ColourPicked(LayerItem& row, unsigned char r, unsigned char g, unsigned char b);

    // --- Command senders ------------------------------------------------------------------
    void SendGoToFrame(int frame);
    void SendAddLayer();
    void SendDeleteMasks();
    void SendDeleteLayer();
    void SendSelect(int layerId);
    void SendLayerUp(int objectId);
    void SendLayerDown(int objectId);
    void SendRedraw();
    void SendRename(int objectId, const std::string& name);
    void SendColourChanged();
    void SendZoomChanged();
    void SendScrollChanged();
    // 55 lock, 56 unlock, 57 hide and lock, 58 show and unlock.
    void SendLayerFlags(int objectId, int code);
    void SendEffectsText(int objectId, const std::string& effects);
    void SendMaskChanged(int objectId, int frame);

    // --- State (read and written directly by the main window and the canvas) -----------
    VO_Layer_List layerList;
    int rowCount = 0;
    VOManager* layerModel = nullptr;
    LayerItem* selectedItem = nullptr;
    std::atomic<int> currentFrame{0};
    int previousFrame = 0;
    std::atomic<int> selectionStart{0};
    std::atomic<int> selectionEnd{0};
    std::atomic<bool> playing{false};
    std::atomic<int> frameCount{0};
    bool rulerDrag = false;
    int tickSpacing = 25;
    float zoom = 3.0f;      // a frame is 3 x zoom pixels wide; 0 = fit mode
    bool fitMode = false;
    float fps = 1.0f;
    bool timeControlsHidden = false;
    std::string effectClipboard;

protected:
    void Dispatch(int code, FrameCommandData& data);
    void DeleteRows();

    LayerPanelHost* host = nullptr;
    LayerPanelView* view = nullptr;
    Prompter* prompter = nullptr;
    bool effectClipboardFilled = false;
    std::atomic<int> selectedIdCache{-1};
    std::thread::id guiThread;
    friend class LayerItem;
};

}
