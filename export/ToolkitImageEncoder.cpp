/*
 * Returns an encoder that copies packed RGB, 3 bytes per pixel, into a toolkit image and saves it
 * with the handler for the type; GIF images are first reduced to a 256-colour palette. It returns
 * false for a type without a handler here, a failed reduction or a failed save.
 */
#include "export/ToolkitImageEncoder.h"

#include <cstring>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/quantize.h>

namespace ombrelix {

ImageEncoder ToolkitImageEncoder()
{
    return [](const std::string& path, ImageType type, const std::uint8_t* rgb, int width, int height) {
        wxBitmapType kind;
        switch (type) {
        case ImageType::Gif: kind = wxBITMAP_TYPE_GIF; break;
        case ImageType::Xpm: kind = wxBITMAP_TYPE_XPM; break;
        case ImageType::Bmp: kind = wxBITMAP_TYPE_BMP; break;
        case ImageType::Jpeg: kind = wxBITMAP_TYPE_JPEG; break;
        case ImageType::Png: kind = wxBITMAP_TYPE_PNG; break;
        case ImageType::Tiff: kind = wxBITMAP_TYPE_TIFF; break;
        default: return false;
        }
        wxImage image(width, height, false);
        std::memcpy(image.GetData(), rgb, static_cast<std::size_t>(width) * height * 3);
        wxLogNull quiet;  // a failure is reported by the export, not by a log box
        if (type == ImageType::Gif) {
            // The toolkit writes a GIF only from an image that has a palette.
            wxImage reduced;
            wxPalette* palette = nullptr;
            // The palette Quantize hands back is the caller's to delete, so it is freed once the
            // image has been given it.
            if (!wxQuantize::Quantize(image, reduced, &palette, 256, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE))
                return false;
            reduced.SetPalette(*palette);
            delete palette;
            image = reduced;
        }
        return image.SaveFile(wxString::FromUTF8(path), kind);
    };
}

}
