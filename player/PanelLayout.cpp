// How the editing panel's option panes, its layer info page and its video bar are laid
// out: in the arrangement of the original panel (the same boxes, rows and columns), but
// with every label, box title and field sized from its text in the interface language
// instead of from fixed pixel widths. The bitmap buttons, the sliders' drawings and the
// thumbnail keep their pixel sizes.
#include "player/PlayerContainer.h"

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "player/DrawnControls.h"
#include "player/PanelImage.h"
#include "player/Strip.h"

namespace {

constexpr int kGap = 4;

// A group box around `content`, with the box title's own width as a minimum.
wxSizer* Boxed(wxStaticBox* box, wxSizer* content)
{
    auto* boxed = new wxStaticBoxSizer(box, wxVERTICAL);
    boxed->Add(content, 1, wxEXPAND | wxALL, kGap);
    const wxSize title = box->GetTextExtent(box->GetLabel());
    boxed->SetMinSize(wxSize(title.GetWidth() + 4 * kGap, -1));
    return boxed;
}

// Puts `content` in `panel` with a small margin and sizes the panel to it.
void Settle(wxWindow* panel, wxSizer* content)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, 2);
    panel->SetSizer(outer);
    panel->SetMinSize(wxDefaultSize);
    panel->Fit();
}

// A caption beside its slider: the caption right-aligned, as wide as its text.
void AddSliderRow(wxFlexGridSizer* grid, wxStaticText* caption, MySlider* slider)
{
    grid->Add(caption, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    grid->Add(slider, 0, wxALIGN_CENTER_VERTICAL);
}

}

int PlayerContainer::ArrangeByText()
{
    auto captionOf = [this](MySlider* slider) -> wxStaticText* {
        for (const auto& row : sliderCaptions)
            if (row.second == slider)
                return row.first;
        return nullptr;
    };

    // Tracking: the two tracking buttons side by side, the method choice below.
    auto* tracking = new wxBoxSizer(wxVERTICAL);
    auto* trackButtons = new wxBoxSizer(wxHORIZONTAL);
    trackButtons->Add(trackButton);
    trackButtons->Add(trackOneButton);
    tracking->Add(trackButtons, 0, wxALIGN_CENTER_HORIZONTAL);
    tracking->Add(trackingChoice, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, kGap);
    Settle(trackingPanel, Boxed(trackBox, tracking));

    // Tools: three rows of four, the simplification level in the last cell.
    auto* tools = new wxGridSizer(3, 4, 0, 0);
    for (wxWindow* w : std::initializer_list<wxWindow*>{brushButton, vertexButton, scissorsButton, wandButton,
                                                        rectangleButton, ellipseButton, rotationButton,
                                                        moveResizeButton, dilateButton, erodeButton, simplifyButton})
        tools->Add(w);
    tools->Add(simplifyChoice, 0, wxALIGN_CENTER);
    Settle(editionPanel, Boxed(editionBox, tools));

    // Display: caption, slider and check box on each row.
    auto* display = new wxFlexGridSizer(3, kGap, kGap);
    const std::pair<MySlider*, wxCheckBox*> displayRows[] = {
        {zoomSlider, zoomCheck}, {surfaceSlider, surfaceCheck}, {contourSlider, contourCheck}, {vertexSlider, vertexCheck}};
    for (const auto& row : displayRows) {
        AddSliderRow(display, captionOf(row.first), row.first);
        display->Add(row.second, 0, wxALIGN_CENTER_VERTICAL);
    }
    Settle(displayPanel, Boxed(displayBox, display));

    // The tool parameters: one caption and slider each.
    for (MySlider* slider : {brushSlider, vertexRangeSlider, sensitivitySlider, scissorsSlider}) {
        auto* row = new wxFlexGridSizer(2, kGap, kGap);
        AddSliderRow(row, captionOf(slider), slider);
        Settle(slider->GetParent(), row);
    }

    // All panes as wide as the widest, so they line up in one column.
    wxWindow* panes[] = {trackingPanel, editionPanel, displayPanel, brushPanel, vertexRangePanel, wandPanel,
                         scissorsPanel};
    int paneWidth = 0;
    for (wxWindow* pane : panes)
        paneWidth = std::max(paneWidth, pane->GetSize().GetWidth());
    for (wxWindow* pane : panes) {
        pane->SetMinSize(wxSize(paneWidth, pane->GetSize().GetHeight()));
        pane->SetSize(pane->GetMinSize());
        pane->Layout();
    }

    // Layer info: captions right-aligned before their fields, the thumbnail and its
    // button below.
    auto* info = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(2, kGap, kGap);
    fields->AddGrowableCol(1);
    wxTextCtrl* infoFields[3] = {nameField, descriptionField, urlField};
    for (int i = 0; i < 3; ++i) {
        fields->Add(infoLabels[i], 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        infoFields[i]->SetMinSize(wxSize(180, infoFields[i]->GetBestSize().GetHeight()));
        fields->Add(infoFields[i], 1, wxEXPAND);
    }
    info->Add(fields, 0, wxEXPAND | wxALL, kGap);
    info->Add(thumbnailPanel, 0, wxLEFT | wxRIGHT, 10);
    info->Add(thumbnailButton, 0, wxALIGN_RIGHT | wxALL, kGap);
    layerInfoPage->SetSizer(info);
    const int infoWidth = info->GetMinSize().GetWidth();

    // Video bar: the five frame buttons, then the strip taking the rest.
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* w : std::initializer_list<wxWindow*>{firstButton, previousButton, playButton, nextButton, lastButton})
        bar->Add(w, 0, wxALIGN_CENTER_VERTICAL);
    bar->AddSpacer(6);
    strip->SetMinSize(wxSize(1, 35));
    bar->Add(strip, 1, wxALIGN_CENTER_VERTICAL);
    auto* barOuter = new wxBoxSizer(wxVERTICAL);
    barOuter->Add(bar, 1, wxEXPAND | wxALL, 2);
    videoBarPanel->SetSizer(barOuter);

    return std::max(paneWidth, infoWidth);
}

int PlayerContainer::TabStripWidth() const
{
    // The tabs' own widths as the notebook draws them, the active one being the widest.
    wxClientDC dc(notebook);
    wxAuiTabArt* art = notebook->GetArtProvider();
    int total = 0;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        int extent = 0;
        const wxSize tab = art->GetTabSize(dc, notebook, notebook->GetPageText(i), notebook->GetPageBitmap(i), true,
                                           wxAUI_BUTTON_STATE_HIDDEN, &extent);
        total += std::max(extent, tab.GetWidth());
    }
    // The tab control's margins on both sides.
    return total + 2 * kGap + 8;
}
