// The main window's configuration file: read at start-up (geometry, recent lists, the
// last project, the update check's state) and written when the window closes.
#include <algorithm>

#include <wx/display.h>
#include <wx/log.h>

#include "main/MyFrame.h"
#include "main/ShellConfig.h"
#include "main/StartupRules.h"
#include "main/Utf8Text.h"

using namespace ombrelix;

namespace {

// The work area (the display less the desktop's panels) of the display that holds the
// middle of the rectangle, or of the first display when none does.
FrameRect WorkAreaAround(const FrameRect& r)
{
    int index = wxDisplay::GetFromPoint(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    if (index == wxNOT_FOUND)
        index = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    return FrameRect{area.x, area.y, area.width, area.height};
}

}  // namespace

wxString MyFrame::GetConfigFilePath() const
{
    return configDir.empty() ? wxString() : W(configFilePath(U(configDir)));
}

bool MyFrame::LoadConfig()
{
    lastVersionProposed.clear();
    projectPath.clear();
    if (configDir.empty())
        return true;
    std::string bytes;
    if (!readFileBytes(U(GetConfigFilePath()), bytes))
        return true;
    const ConfigValues v = parseConfig(bytes);

    projectPath = W(v.lastProject);
    lastVersionProposed = W(v.lastVersionProposed);
    updateAddress = W(v.updateAddress);
    if (v.mainFrameX || v.mainFrameY || v.mainFrameWidth || v.mainFrameHeight) {
        FrameRect saved{GetPosition().x, GetPosition().y, GetSize().x, GetSize().y};
        if (v.mainFrameX) saved.x = *v.mainFrameX;
        if (v.mainFrameY) saved.y = *v.mainFrameY;
        // A size never recorded (0) or damaged is no size: the window keeps its minimum.
        if (v.mainFrameWidth) saved.width = std::max(*v.mainFrameWidth, kMinFrameSize.width);
        if (v.mainFrameHeight) saved.height = std::max(*v.mainFrameHeight, kMinFrameSize.height);
        // Saved on another screen, perhaps a larger one: on this one the whole window is
        // shown, status bar included.
        const FrameRect fitted = fitFrameToWorkArea(saved, WorkAreaAround(saved));
        SetSize(fitted.x, fitted.y, fitted.width, fitted.height, wxSIZE_ALLOW_MINUS_ONE);
    }
    if (v.mainFrameMaximized) Maximize(*v.mainFrameMaximized);

    for (const auto& e : v.recentProjects)
        if (W(e) != tempProjectPath)
            recentProjects->AddFileToHistory(W(e));
    for (const auto& e : v.recentVideos) recentVideos->AddFileToHistory(W(e));
    for (const auto& e : v.recentSequences) recentSequences->AddFileToHistory(W(e));
    for (const auto& e : v.recentImages) recentImages->AddFileToHistory(W(e));
    return v.closedOk();
}

void MyFrame::SaveConfig(bool closedOk)
{
    if (configDir.empty()) {
        prompter->Message("Ombrelix configuration file cannot be saved", "Message");
        return;
    }
    ConfigValues v;
    v.lastProject = U(projectPath);
    v.mainFrameX = mainFrameX;
    v.mainFrameY = mainFrameY;
    v.mainFrameWidth = mainFrameWidth;
    v.mainFrameHeight = mainFrameHeight;
    v.mainFrameMaximized = IsMaximized();
    v.lastVersionProposed = U(lastVersionProposed);
    v.updateAddress = U(updateAddress);
    if (recentProjects) {
        v.recentProjects = recentProjects->List().oldestFirst();
        v.recentVideos = recentVideos->List().oldestFirst();
        v.recentSequences = recentSequences->List().oldestFirst();
        v.recentImages = recentImages->List().oldestFirst();
    }
    const std::string error = writeFileAtomically(U(GetConfigFilePath()), formatConfig(v, closedOk));
    if (!error.empty()) {
        wxLogDebug("configuration file %s not written: %s", GetConfigFilePath(), W(error));
        prompter->Message("Ombrelix configuration file cannot be saved", "Message");
    }
}
