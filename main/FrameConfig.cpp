// The main window's configuration file: read at start-up (geometry, recent lists, the
// last project, the update check's state) and written when the window closes.
#include <algorithm>

#include <wx/log.h>

#include "main/MyFrame.h"
#include "main/ShellConfig.h"
#include "main/StartupRules.h"
#include "main/Utf8Text.h"

using namespace ombrelix;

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
    wxPoint pos = GetPosition();
    wxSize size = GetSize();
    if (v.mainFrameX) pos.x = *v.mainFrameX;
    if (v.mainFrameY) pos.y = *v.mainFrameY;
    if (v.mainFrameX || v.mainFrameY) Move(pos);
    // A size never recorded (0) or damaged is no size: the window keeps its minimum.
    if (v.mainFrameWidth) size.x = std::max(*v.mainFrameWidth, kMinFrameSize.width);
    if (v.mainFrameHeight) size.y = std::max(*v.mainFrameHeight, kMinFrameSize.height);
    if (v.mainFrameWidth || v.mainFrameHeight) SetSize(size);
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
