#pragma once
#include "resources/EmbeddedResource.h"

#include <string>
#include <vector>

// Names of the resources built into the program and where each one is stored. The
// bundle of images is looked up by the names the panels use ("bitmapButtonPlay"), the
// other resources by their fixed resource names ("IDR_HELP", "WXCURSOR_CROSS", ...).
namespace ombrelix::resources {

// The images of the bundle, in the bundle document's order.
const std::vector<std::string>& BundleImageNames();

// File name of an image of the bundle: "bitmapButtonFirstFrame" -> "button_first_frame.png";
// the three right-hand tracks of the choice slider are "choice_slider*.png".
std::string BundleFileName(const std::string& imageName);

// Bytes of a bundle image (PNG); empty view for an unknown name.
ResourceView BundleImage(const std::string& imageName);

// Names of the page and schema texts: "IDR_ABOUT", "IDR_CITE", "IDR_VERSIONS",
// "IDR_FEEDBACK", "IDR_HELP", "IDR_SQL_STRUCTURE".
const std::vector<std::string>& TextResourceNames();
ResourceView TextResource(const std::string& name);

// Tool cursors ("WXCURSOR_..."): a PNG image and the hot spot in its pixels.
struct CursorResource {
    std::string name;
    int hotX = 0;
    int hotY = 0;
    ResourceView image;
};
const std::vector<std::string>& CursorNames();
CursorResource Cursor(const std::string& name);

// Seek-strip marker pieces "WXBITMAP_STRIP_CURSOR1" to "WXBITMAP_STRIP_CURSOR4" (PNG).
const std::vector<std::string>& StripBitmapNames();
ResourceView StripBitmap(const std::string& name);

// Application icons "IDI_APPLICATION_64" down to "IDI_APPLICATION_16" (PNG), in that order.
const std::vector<std::string>& IconNames();
ResourceView Icon(const std::string& name);

// The completion sound (RIFF/WAVE, 16-bit PCM).
ResourceView CompletionSound();

// Bundle layout in the toolkit's memory file system.
inline constexpr const char* kBundlePrefix = "XRC_resource/ombrelix_resources.cpp$";
inline constexpr const char* kBundleDocument = "._ombrelix_resources.xml";

// The XML resource document naming every bundle image (root "resource", version
// "2.3.0.1", one "object" of class "wxBitmap" per image).
std::string BundleDocument();

}
