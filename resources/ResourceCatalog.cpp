/*
 * Maps the fixed names the windows use to the paths of resources built into the program, and
 * fetches them through FindResource. Each lookup first finds the name in its own list or table, so
 * an unknown name gets an empty view without any lookup. Bundle image names become file names by
 * one rule, used both to fetch an image and to write the bundle's XML document, so the two agree.
 */
#include "resources/ResourceCatalog.h"

namespace ombrelix::resources {

namespace {

// Hands a path built here to FindResource as a C string.
ResourceView Find(const std::string& path) { return FindResource(path.c_str()); }

}

const std::vector<std::string>& BundleImageNames()
{
    // The order here is the order of the objects in BundleDocument; BundleImage fetches only names
    // found here.
    static const std::vector<std::string> names{
        // Main window menus.
        "bitmapOpenVideo", "bitmapOpenSequence", "bitmapOpenImage", "bitmapSave", "bitmapClose",
        "bitmapExit", "bitmapUndo", "bitmapRedo", "bitmapCopyToClipboard", "bitmapPasteFromClipboard",
        "bitmapSelectAll", "bitmapDeleteMask", "bitmapInterpolate", "bitmapAbout", "bitmapCheckUpdate",
        "bitmapHelp", "bitmapVersion", "bitmapYoutube", "bitmapFacebook", "bitmapCite", "bitmapFeedback",
        // Editing panel.
        "bitmapTools", "bitmapEffects", "bitmapLayerInfo", "bitmapButtonScreenSize",
        "bitmapButtonFirstFrame", "bitmapButtonPreviousFrame", "bitmapButtonPlay", "bitmapButtonPause",
        "bitmapButtonNextFrame", "bitmapButtonLastFrame", "bitmapButtonTrack", "bitmapButtonTrackStop",
        "bitmapButtonTrackOneFrame", "bitmapButtonBrush", "bitmapButtonVertex", "bitmapButtonMoveResize",
        "bitmapButtonRotation", "bitmapButtonMagicWand", "bitmapButtonNewSquare", "bitmapButtonNewCircle",
        "bitmapButtonScissors", "bitmapButtonSimplify", "bitmapButtonDilation", "bitmapButtonErosion",
        "bitmapButtonUpdateThumbnail",
        // Layer panel and its header row.
        "bitmapNewLayer", "bitmapTrash", "bitmapLayerUp", "bitmapLayerDown", "bitmapCenterCursor",
        "bitmapZoomFit", "bitmapZoomOut", "bitmapZoomIn", "bitmapVisible", "bitmapHidden", "bitmapLock",
        "bitmapUnlock",
        // Drawn slider.
        "bitmapSliderThumb", "bitmapSliderThumbFocus", "bitmapSliderThumbDisabled", "bitmapSliderLeft",
        "bitmapSliderLeftFocus", "bitmapSliderLeftDisabled", "bitmapSliderRight", "bitmapSliderRightFocus",
        "bitmapSliderRightDisabled", "bitmapSliderBegin", "bitmapSliderBeginFocus",
        "bitmapSliderBeginDisabled", "bitmapSliderEnd", "bitmapSliderEndDisabled",
        // Drawn choice slider.
        "bitmapChoiceSliderThumb", "bitmapChoiceSliderThumbFocus", "bitmapChoiceSliderThumbDisabled",
        "bitmapChoiceSliderRight", "bitmapChoiceSliderRightFocus", "bitmapChoiceSliderRightDisabled",
    };
    return names;
}

std::string BundleFileName(const std::string& imageName)
{
    // The choice slider's right-hand tracks are the only names the general rule does not give; the
    // rule would make "choice_slider_right.png".
    if (imageName == "bitmapChoiceSliderRight")
        return "choice_slider.png";
    if (imageName == "bitmapChoiceSliderRightFocus")
        return "choice_slider_focus.png";
    if (imageName == "bitmapChoiceSliderRightDisabled")
        return "choice_slider_disabled.png";
    const std::string prefix = "bitmap";
    // A name without the "bitmap" prefix is converted whole.
    std::string rest = imageName.compare(0, prefix.size(), prefix) == 0 ? imageName.substr(prefix.size()) : imageName;
    // Plain ASCII letters, whatever the C library's locale says of case ("I" is not the
    // upper case of "i" everywhere).
    std::string out;
    // Each capital letter becomes its lower case, with an underscore before it unless it comes
    // first; other characters are copied: "bitmapZoomIn" gives "ZoomIn", then "zoom_in.png".
    for (char c : rest) {
        if (c >= 'A' && c <= 'Z') {
            if (!out.empty())
                out += '_';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out + ".png";
}

ResourceView BundleImage(const std::string& imageName)
{
    for (const std::string& n : BundleImageNames())
        if (n == imageName)
            return Find("data/bitmaps/" + BundleFileName(imageName));
    return ResourceView{};
}

const std::vector<std::string>& TextResourceNames()
{
    static const std::vector<std::string> names{"IDR_ABOUT", "IDR_CITE", "IDR_VERSIONS", "IDR_FEEDBACK",
                                                "IDR_HELP", "IDR_SQL_STRUCTURE"};
    return names;
}

ResourceView TextResource(const std::string& name)
{
    // Names are found in this table, not in TextResourceNames, so a name listed there is only
    // found when it is here too.
    static const struct {
        const char* name;
        const char* path;
    } table[] = {
        {"IDR_ABOUT", "data/html/about.html"},       {"IDR_CITE", "data/html/cite.html"},
        {"IDR_VERSIONS", "data/html/versions.html"}, {"IDR_FEEDBACK", "data/html/feedback.html"},
        {"IDR_HELP", "data/html/help.html"},         {"IDR_SQL_STRUCTURE", "data/sql/structure.sql"},
    };
    for (const auto& e : table)
        if (name == e.name)
            return FindResource(e.path);
    return ResourceView{};
}

namespace {

// A cursor's resource name, its file below data/cursors/, and the pixel of the picture where it
// acts.
struct CursorEntry {
    const char* name;
    const char* file;
    int hotX, hotY;  // in the 32 x 32 picture
};

// Arrow-like cursors act at their top-left tip, the others at their centre.
const CursorEntry kCursors[] = {
    {"WXCURSOR_ADD_VERTEX", "add_vertex.png", 1, 1},   {"WXCURSOR_CROSS", "cross.png", 16, 16},
    {"WXCURSOR_ELLIPSE", "ellipse.png", 1, 1},         {"WXCURSOR_ERASER", "eraser.png", 2, 5},
    {"WXCURSOR_HAND", "hand.png", 16, 18},             {"WXCURSOR_MAGIC_WAND", "magic_wand.png", 3, 3},
    {"WXCURSOR_MOVE_MASK", "move_mask.png", 16, 16},   {"WXCURSOR_MOVE_VERTEX", "move_vertex.png", 16, 16},
    {"WXCURSOR_PAINT_BRUSH", "paint_brush.png", 2, 2}, {"WXCURSOR_RECTANGLE", "rectangle.png", 1, 1},
    {"WXCURSOR_ROTATE", "rotate.png", 16, 16},         {"WXCURSOR_UPDATE_BRUSH", "update_brush.png", 16, 16},
};

}

const std::vector<std::string>& CursorNames()
{
    // Built once from kCursors, in its order, so the list and the lookup in Cursor name the same
    // cursors.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& c : kCursors)
            v.push_back(c.name);
        return v;
    }();
    return names;
}

CursorResource Cursor(const std::string& name)
{
    for (const auto& c : kCursors)
        if (name == c.name)
            return CursorResource{c.name, c.hotX, c.hotY, Find(std::string("data/cursors/") + c.file)};
    // An unknown name keeps the name asked for, with a hot spot at 0, 0 and an empty image.
    return CursorResource{name, 0, 0, ResourceView{}};
}

const std::vector<std::string>& StripBitmapNames()
{
    static const std::vector<std::string> names{"WXBITMAP_STRIP_CURSOR1", "WXBITMAP_STRIP_CURSOR2",
                                                "WXBITMAP_STRIP_CURSOR3", "WXBITMAP_STRIP_CURSOR4"};
    return names;
}

ResourceView StripBitmap(const std::string& name)
{
    const std::string prefix = "WXBITMAP_STRIP_CURSOR";
    for (const std::string& n : StripBitmapNames())
        if (n == name)
            return Find("data/strip/strip_cursor" + name.substr(prefix.size()) + ".png");
    return ResourceView{};
}

const std::vector<std::string>& IconNames()
{
    static const std::vector<std::string> names{"IDI_APPLICATION_64", "IDI_APPLICATION_48", "IDI_APPLICATION_32",
                                                "IDI_APPLICATION_24", "IDI_APPLICATION_16"};
    return names;
}

ResourceView Icon(const std::string& name)
{
    const std::string prefix = "IDI_APPLICATION_";
    for (const std::string& n : IconNames())
        if (n == name)
            return Find("data/icons/application_" + name.substr(prefix.size()) + ".png");
    return ResourceView{};
}

ResourceView CompletionSound() { return FindResource("data/sound/completion.wav"); }

std::string BundleDocument()
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resource version=\"2.3.0.1\">\n";
    // The prefix without its "XRC_resource/" head leads each file name, so an object's text reads
    // "ombrelix_resources.cpp$zoom_in.png".
    const std::string location = std::string(kBundlePrefix).substr(std::string("XRC_resource/").size());
    for (const std::string& n : BundleImageNames())
        doc += "  <object class=\"wxBitmap\" name=\"" + n + "\">" + location + BundleFileName(n) + "</object>\n";
    doc += "</resource>\n";
    return doc;
}

}
