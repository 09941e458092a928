#pragma once
// Which menu items and editing-panel controls can act, and the texts of the status bar's
// media and mask fields, computed from one reading of the program's state. The main
// window gathers the state and applies the result once per idle pass.

#include <functional>
#include <string>
#include <vector>

namespace ombrelix {

struct MenuInputs {
    bool panelExists = true;         // the editing panel and the layer model exist
    bool imageOpen = false;
    bool videoOpen = false;          // a video or an image sequence
    bool workerRunning = false;
    bool workerPlaying = false;      // the worker plays (else it tracks)
    int currentFrame = 0;
    int frameCount = 0;
    int mediaKind = 0;               // 1 image, 2 video, 3 sequence
    int width = 0, height = 0;
    float frameRate = 0.0f;
    bool projectExists = false;
    bool projectSaved = true;
    int historyCursor = 0;
    int historyTop = 0;
    // The canvas and the layer model.
    bool maskSelected = false;
    int maskX = 0, maskY = 0, maskWidth = 0, maskHeight = 0, maskVertices = 0;
    bool clipboardHasMask = false;
    int masksOnFrame = 0;
    float zoom = 1.0f;
    bool masksInSelection = false;
    bool interpolatedInSelection = false;
    bool canTrack = false;
    bool selectedLayerLocked = true;  // no selected layer counts as locked
    int totalMasks = 0;
};

struct MenuState {
    // Ids with their enabled state, in the order they are evaluated.
    std::vector<std::pair<int, bool>> items;      // menu items
    std::vector<std::pair<int, bool>> controls;   // editing-panel controls
    bool statusKnown = false;                     // false: the status fields stay as they are
    std::string mediaStatus;                      // field 1
    std::string maskStatus;                       // field 2

    // The state of an item or control id; false when it is not in the lists.
    bool Enabled(int id) const;
};

// translate gives a text in the interface language.
MenuState ComputeMenuState(const MenuInputs& in, const std::function<std::string(const char*)>& translate);

// Keeps one computation for a whole pass of update events: Invalidate at the start of a
// pass, then Get computes at its first call and hands the same state to the others.
class MenuStateCache {
public:
    void Invalidate() { fresh = false; }
    // compute runs only when the state is not fresh; returns whether it ran.
    bool Refresh(const std::function<MenuState()>& compute);
    const MenuState& State() const { return state; }
    // How many times the state was computed.
    int Computations() const { return computations; }

private:
    bool fresh = false;
    int computations = 0;
    MenuState state;
};

}
