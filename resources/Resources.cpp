/*
 * Turns the resources embedded through the catalogue into toolkit objects. InitXmlResource places
 * every bundle PNG and the XML resource document in the memory file system under the bundle prefix
 * and loads that document, so LoadBundleBitmap can then find images by name through wxXmlResource.
 * The other loaders bypass the memory file system: they take a byte view from the catalogue and
 * decode it as PNG through ImageFrom, or convert text and sound bytes directly.
 */
#include "resources/Resources.h"

#include "resources/ResourceCatalog.h"

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/sound.h>
#include <wx/strconv.h>
#include <wx/xrc/xmlres.h>

namespace res = ombrelix::resources;

namespace {

// Probes by adding a dummy file and opening it through a "memory:" URL; the open yields null when
// no memory handler is registered. The file is removed before the check, so the probe leaves
// nothing behind.
bool MemoryHandlerInstalled()
{
    wxMemoryFSHandler::AddFile("XRC_resource/dummy_file", "dummy one");
    wxFileSystem fsys;
    wxFSFile* f = fsys.OpenFile("memory:XRC_resource/dummy_file");
    wxMemoryFSHandler::RemoveFile("XRC_resource/dummy_file");
    const bool found = f != nullptr;
    delete f;
    return found;
}

wxImage ImageFrom(const ombrelix::ResourceView& view)
{
    if (!view)
        return wxImage();
    // The PNG handler is added lazily, only when none is registered yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream in(view.data, view.size);
    wxImage image;
    image.LoadFile(in, wxBITMAP_TYPE_PNG);
    return image;
}

}

bool InitXmlResource()
{
    // Both flags persist across calls: the bundle is registered at most once, and later calls
    // return the first load's result.
    static bool registered = false;
    static bool loaded = false;
    // This check runs on every call, ahead of the once-only guard.
    if (!MemoryHandlerInstalled())
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
    if (registered)
        return loaded;
    registered = true;
    const wxString prefix = res::kBundlePrefix;
    for (const std::string& name : res::BundleImageNames()) {
        const ombrelix::ResourceView png = res::BundleImage(name);
        if (png)
            wxMemoryFSHandler::AddFileWithMimeType(prefix + res::BundleFileName(name), png.data, png.size,
                                                   "image/png");
    }
    const std::string doc = res::BundleDocument();
    wxMemoryFSHandler::AddFileWithMimeType(prefix + res::kBundleDocument, doc.data(), doc.size(), "text/xml");
    loaded = wxXmlResource::Get()->Load("memory:" + prefix + res::kBundleDocument);
    return loaded;
}

namespace ombrelix {

wxBitmap LoadBundleBitmap(const wxString& name) { return wxXmlResource::Get()->LoadBitmap(name); }

wxCursor LoadToolCursor(const std::string& name)
{
    const res::CursorResource c = res::Cursor(name);
    wxImage image = ImageFrom(c.image);
    if (!image.IsOk())
        return wxCursor(wxCURSOR_ARROW);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, c.hotX);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, c.hotY);
    return wxCursor(image);
}

wxBitmap LoadStripBitmap(const std::string& name)
{
    const wxImage image = ImageFrom(res::StripBitmap(name));
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIconBundle LoadApplicationIcons()
{
    wxIconBundle icons;
    for (const std::string& name : res::IconNames()) {
        const wxImage image = ImageFrom(res::Icon(name));
        if (!image.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}

wxString LoadTextResource(const std::string& name)
{
    const ResourceView view = res::TextResource(name);
    if (!view)
        return wxString();
    const char* bytes = reinterpret_cast<const char*>(view.data);
    wxString text = wxString::FromUTF8(bytes, view.size);
    // FromUTF8 returns an empty string for invalid UTF-8, so an empty result from non-empty bytes
    // triggers the Windows-1252 reading.
    if (text.empty() && view.size > 0)
        text = wxString(bytes, wxCSConv("CP1252"), view.size);
    return text;
}

bool CreateCompletionSound(wxSound& sound)
{
    const ResourceView wav = res::CompletionSound();
    if (!wav)
        return false;
    return sound.Create(wav.size, wav.data);
}

}
