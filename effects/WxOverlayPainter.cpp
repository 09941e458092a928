/*
 * Draws overlay text and loads overlay pictures through the toolkit, for frames held as OpenCV
 * matrices. SetFont chooses the font that MeasureText and DrawText then use; SetFontPixelSize can
 * resize it only until the next SetFont puts the described size back. DrawText passes only the
 * frame region under the text through a toolkit bitmap and copies the result back. LoadImage keeps
 * each picture it reads, keyed by path, until the file's modification time or size changes.
 */
#include "effects/WxOverlayPainter.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "effects/NativeFont.h"

namespace ombrelix {

void WxOverlayPainter::SetFont(const std::string& description)
{
    // Every overlay sets its font again; the description's font is made once.
    if (description != description_ || !font_.IsOk()) {
        // The font is rebuilt only when the description changes or the current font is unusable;
        // an unusable result is tried again on the next call.
        description_ = description;
        base_ = FontFromDescription(description);
    }
    // Resets any size that SetFontPixelSize set since the last call.
    font_ = base_;
}

void WxOverlayPainter::GetFontPixelSize(int& width, int& height)
{
    const wxSize size = font_.IsOk() ? font_.GetPixelSize() : wxSize(0, 0);
    width = size.x;
    height = size.y;
}

void WxOverlayPainter::SetFontPixelSize(int width, int height)
{
    // A height of zero or less is ignored, and a negative width becomes 0.
    if (font_.IsOk() && height > 0)
        font_.SetPixelSize(wxSize(std::max(width, 0), height));
}

TextExtent WxOverlayPainter::MeasureText(const std::string& text)
{
    TextExtent extent;
    if (text.empty() || !font_.IsOk())
        return extent;
    // The 1 x 1 bitmap only gives the memory context something to be selected into; nothing is
    // drawn on it.
    wxBitmap scratch(1, 1, 24);
    wxMemoryDC dc(scratch);
    dc.SetFont(font_);
    wxCoord w = 0, h = 0, descent = 0;
    dc.GetTextExtent(wxString::FromUTF8(text), &w, &h, &descent);
    dc.SelectObject(wxNullBitmap);
    extent.width = w;
    extent.height = h;
    extent.descent = descent;
    return extent;
}

void WxOverlayPainter::DrawText(cv::Mat& frame, const std::string& text, int colour, int x, int y)
{
    if (frame.type() != CV_8UC3 || text.empty() || !font_.IsOk())
        return;
    const TextExtent extent = MeasureText(text);
    // Only the part of the frame under the text goes through the toolkit. The measured box
    // is where the pen goes, not all the ink: an italic letter leans past its advance, a
    // swash or an accent past the line's top or bottom. A margin of one line height on
    // every side takes in what a font draws outside the box.
    const int margin = extent.height;
    // For example, text at (5, 5) measuring 100 x 20 gets a margin of 20. The rectangle is (-15,
    // -15, 140, 60), which the frame clips to (0, 0, 125, 45), and the pen then starts at (5, 5)
    // inside it.
    const cv::Rect area = cv::Rect(x - margin, y - margin, extent.width + 2 * margin, extent.height + 2 * margin) &
                          cv::Rect(0, 0, frame.cols, frame.rows);
    if (area.empty())
        return;
    // The clone makes the rows contiguous, because a submatrix keeps the whole frame's row stride
    // and wxImage reads width * 3 bytes per row. The true passed next lets the image borrow these
    // bytes without taking them over.
    cv::Mat part = frame(area).clone();
    wxImage image(area.width, area.height, part.data, true);
    wxBitmap bitmap(image, -1);
    {
        wxMemoryDC dc(bitmap);
        dc.SetFont(font_);
        // colour is packed 0xRRGGBB, so 0x336699 gives red 0x33, green 0x66 and blue 0x99.
        dc.SetTextForeground(wxColour((colour >> 16) & 255, (colour >> 8) & 255, colour & 255));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(wxString::FromUTF8(text), x - area.x, y - area.y);
        // Deselecting the bitmap before ConvertToImage makes the converted image hold what was
        // drawn.
        dc.SelectObject(wxNullBitmap);
    }
    const wxImage drawn = bitmap.ConvertToImage();
    // If the conversion comes back at another size, the frame is left untouched.
    if (drawn.GetWidth() != area.width || drawn.GetHeight() != area.height)
        return;
    const cv::Mat result(area.height, area.width, CV_8UC3, drawn.GetData());
    result.copyTo(frame(area));
}

bool WxOverlayPainter::LoadImage(const std::string& path, cv::Mat& image)
{
    const wxString name = wxString::FromUTF8(path);
    wxFileName file(name);
    if (!file.FileExists())
        return false;
    // An invalid modification time counts as 0.
    const long long modified = file.GetModificationTime().IsValid() ? file.GetModificationTime().GetValue().GetValue() : 0;
    const long long size = file.GetSize().GetValue();
    auto it = pictures_.find(path);
    if (it != pictures_.end() && it->second.modified == modified && it->second.size == size) {
        image = it->second.image;
        return !image.empty();
    }
    // Silences the toolkit's own error messages while the file is read, so a bad file only yields
    // false.
    wxLogNull quiet;
    wxImage loaded;
    cv::Mat picture;
    if (loaded.LoadFile(name, wxBITMAP_TYPE_ANY) && loaded.IsOk()) {
        const int w = loaded.GetWidth(), h = loaded.GetHeight();
        const cv::Mat rgb(h, w, CV_8UC3, loaded.GetData());
        if (loaded.HasAlpha()) {
            const cv::Mat alpha(h, w, CV_8UC1, loaded.GetAlpha());
            const cv::Mat planes[] = {rgb, alpha};
            cv::Mat rgba;
            // The two inputs count as channels 0-2 (rgb) and 3 (alpha), and each one is copied to
            // the same index of the four-channel output.
            int from[] = {0, 0, 1, 1, 2, 2, 3, 3};
            rgba.create(h, w, CV_8UC4);
            cv::mixChannels(planes, 2, &rgba, 1, from, 4);
            picture = rgba;
        } else {
            // The clone is needed because rgb only wraps loaded's buffer, which is freed when this
            // method returns.
            picture = rgb.clone();
        }
    }
    // A file that failed to load is stored too, as an empty picture, so it is not read again until
    // it changes; until then the method keeps returning false.
    pictures_[path] = Picture{modified, size, picture};
    image = picture;
    return !image.empty();
}

}
