// The main window's menu bar: its menus, their items and pictures, and the recent-file
// lists kept in the File menu.
#include <wx/menu.h>

#include "main/MyFrame.h"
#include "resources/MenuIds.h"
#include "resources/Resources.h"

using namespace ombrelix;

namespace {

// Creates the item but does not append it; the caller does. The help string is empty, and the
// named bundle bitmap is set only when it loads, so a missing picture leaves the item without one.
wxMenuItem* NewItem(wxMenu* menu, int id, const wxString& text, const char* bitmap = nullptr,
                    wxItemKind kind = wxITEM_NORMAL)
{
    auto* item = new wxMenuItem(menu, id, text, wxString(), kind);
    if (bitmap) {
        const wxBitmap bmp = LoadBundleBitmap(bitmap);
        if (bmp.IsOk())
            item->SetBitmap(bmp);
    }
    return item;
}

}  // namespace

void MyFrame::BuildMenus()
{
    fileMenu = new wxMenu;
    // The File menu runs in this order: open commands, the recent-file submenus, save and close,
    // exports, then Exit.
    fileMenu->Append(NewItem(fileMenu, menu::OpenVideo, _("&Open video..."), "bitmapOpenVideo"));
    fileMenu->Append(NewItem(fileMenu, menu::OpenSequence, _("&Open image sequence..."), "bitmapOpenSequence"));
    fileMenu->Append(NewItem(fileMenu, menu::OpenImage, _("&Open image..."), "bitmapOpenImage"));
    fileMenu->Append(NewItem(fileMenu, menu::OpenProject, _("&Open project...")));
    fileMenu->AppendSeparator();
    // The four recent submenus start empty; the RecentFileList objects created below fill them.
    recentProjectsMenu = new wxMenu;
    recentVideosMenu = new wxMenu;
    recentSequencesMenu = new wxMenu;
    recentImagesMenu = new wxMenu;
    fileMenu->AppendSubMenu(recentProjectsMenu, _("&Recent projects..."));
    fileMenu->AppendSubMenu(recentVideosMenu, _("&Recent videos..."));
    fileMenu->AppendSubMenu(recentSequencesMenu, _("&Recent sequences..."));
    fileMenu->AppendSubMenu(recentImagesMenu, _("&Recent images..."));
    fileMenu->AppendSeparator();
    // The text after the tab is the item's accelerator, here Ctrl-S.
    fileMenu->Append(NewItem(fileMenu, menu::Save, _("&Save project\tCtrl-S"), "bitmapSave"));
    fileMenu->Append(NewItem(fileMenu, menu::SaveAs, _("&Save project as...")));
    fileMenu->Append(NewItem(fileMenu, menu::CloseProject, _("&Close project"), "bitmapClose"));
    fileMenu->AppendSeparator();
    fileMenu->Append(NewItem(fileMenu, menu::ExportVideo, _("Export &video/image sequence...")));
    fileMenu->Append(NewItem(fileMenu, menu::ExportSwf, _("Export &SWF...")));
    fileMenu->Append(NewItem(fileMenu, menu::ExportXml, _("Export &XML...")));
    fileMenu->AppendSeparator();
    fileMenu->Append(NewItem(fileMenu, menu::Exit, _("&Exit"), "bitmapExit"));

    editMenu = new wxMenu;
    editMenu->Append(NewItem(editMenu, menu::Undo, _("&Undo\tCtrl-Z"), "bitmapUndo"));
    editMenu->Append(NewItem(editMenu, menu::Redo, _("&Redo\tCtrl-Y"), "bitmapRedo"));
    editMenu->Append(NewItem(editMenu, menu::CopyView, _("&Copy view to clipboard"), "bitmapCopyToClipboard"));
    editMenu->Append(NewItem(editMenu, menu::PasteImage, _("&Paste image from clipboard"), "bitmapPasteFromClipboard"));

    viewMenu = new wxMenu;
    // Function keys F1 to F8 are bound in the View menu.
    viewMenu->AppendCheckItem(menu::ViewFullScreen, _("&Full screen\tF1"));
    viewMenu->AppendCheckItem(menu::ViewZoom, _("&Zoom on\tF2"));
    viewMenu->AppendSeparator();
    // Surface and Contour start checked and Vertex does not; ApplySettings later sets these states
    // from the project's own check boxes.
    viewMenu->AppendCheckItem(menu::ViewSurface, _("&Surface\tF3"))->Check(true);
    viewMenu->AppendCheckItem(menu::ViewContour, _("&Contour\tF4"))->Check(true);
    viewMenu->AppendCheckItem(menu::ViewVertex, _("&Vertex\tF5"));
    viewMenu->AppendSeparator();
    // The three consecutive radio items form one group, and Mask overlay is checked explicitly as
    // the starting view.
    viewMenu->AppendRadioItem(menu::ViewMaskOverlay, _("&Mask overlay\tF6"));
    viewMenu->AppendRadioItem(menu::ViewFocus, _("&Focus\tF7"));
    viewMenu->AppendRadioItem(menu::ViewEffects, _("&Effects\tF8"));
    viewMenu->Check(menu::ViewMaskOverlay, true);

    maskMenu = new wxMenu;
    maskMenu->Append(NewItem(maskMenu, menu::MaskSelectAll, _("&Select all\tCtrl-A"), "bitmapSelectAll"));
    maskMenu->Append(NewItem(maskMenu, menu::MaskCut, _("&Cut\tCtrl-X")));
    maskMenu->Append(NewItem(maskMenu, menu::MaskCopy, _("Copy mask \tCtrl-C")));
    maskMenu->Append(NewItem(maskMenu, menu::MaskPaste, _("&Paste\tCtrl-V")));
    // Delete removes the mask through the DEL accelerator.
    maskMenu->Append(NewItem(maskMenu, menu::MaskDelete, _("&Delete\tDEL"), "bitmapDeleteMask"));
    maskMenu->AppendSeparator();
    maskMenu->Append(NewItem(maskMenu, menu::MaskLoad, _("Load mask from file...")));

    interpolationMenu = new wxMenu;
    interpolationMenu->Append(
        NewItem(interpolationMenu, menu::Interpolate, _("&Interpolate masks\tCtrl-I"), "bitmapInterpolate"));
    interpolationMenu->Append(NewItem(interpolationMenu, menu::RemoveInterpolation, _("&Remove interpolation")));

    helpMenu = new wxMenu;
    // About, Help, Versions, Cite and Feedback use the ids that the page table in HtmlDialog.cpp
    // looks up, so ShowPage finds their dialogs.
    helpMenu->Append(NewItem(helpMenu, menu::About, _("&About..."), "bitmapAbout"));
    helpMenu->Append(NewItem(helpMenu, menu::CheckUpdate, _("&Check update..."), "bitmapCheckUpdate"));
    helpMenu->Append(NewItem(helpMenu, menu::Help, _("&Help..."), "bitmapHelp"));
    helpMenu->Append(NewItem(helpMenu, menu::Versions, _("&Versions..."), "bitmapVersion"));
    // The demos submenu is filled before it is appended to the help menu, and all its items share
    // one picture.
    demosMenu = new wxMenu;
    demosMenu->Append(NewItem(demosMenu, menu::DemoGeneral, _("&General demo..."), "bitmapYoutube"));
    demosMenu->Append(NewItem(demosMenu, menu::DemoScissors, _("&Smart scissors..."), "bitmapYoutube"));
    demosMenu->Append(NewItem(demosMenu, menu::DemoRigidTracking, _("&Rigid tracking..."), "bitmapYoutube"));
    demosMenu->Append(NewItem(demosMenu, menu::DemoEffectWholeVideo, _("&Applying an effect to the whole video..."),
                              "bitmapYoutube"));
    demosMenu->Append(NewItem(demosMenu, menu::DemoInterpolation, _("&Mask interpolation..."), "bitmapYoutube"));
    helpMenu->AppendSubMenu(demosMenu, _("&Demos"));
    helpMenu->Append(NewItem(helpMenu, menu::Facebook, _("&Facebook..."), "bitmapFacebook"));
    helpMenu->Append(NewItem(helpMenu, menu::Cite, _("&Cite Ombrelix..."), "bitmapCite"));
    helpMenu->Append(NewItem(helpMenu, menu::Feedback, _("&Your feedback..."), "bitmapFeedback"));

    // The menus are appended to the bar in this left-to-right order, with the help menu titled
    // "&?".
    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, _("&File"));
    menuBar->Append(editMenu, _("&Edit"));
    menuBar->Append(viewMenu, _("&View"));
    menuBar->Append(maskMenu, _("&Mask"));
    menuBar->Append(interpolationMenu, _("&Interpolation"));
    menuBar->Append(helpMenu, _("&?"));

    // Each list gets its submenu and the first id of its own range; these lists are created only
    // after their submenus exist.
    recentProjects = std::make_unique<RecentFileList>(recentProjectsMenu, menu::RecentProjectFirst);
    recentVideos = std::make_unique<RecentFileList>(recentVideosMenu, menu::RecentVideoFirst);
    recentSequences = std::make_unique<RecentFileList>(recentSequencesMenu, menu::RecentSequenceFirst);
    recentImages = std::make_unique<RecentFileList>(recentImagesMenu, menu::RecentImageFirst);

    // Once set, the menu bar and the menus in it belong to the frame.
    SetMenuBar(menuBar);
}
