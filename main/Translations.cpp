#include "main/Translations.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

namespace ombrelix {

namespace {

wxFileName CatalogFile(const wxString& dir, const wxString& domain, const wxString& lang)
{
    wxFileName f(dir, domain + ".mo");
    f.AppendDir(lang);
    f.AppendDir("LC_MESSAGES");
    return f;
}

// Looks only in the given folders (the toolkit's own loader would also try the working
// directory and system folders).
class OwnFoldersLoader : public wxTranslationsLoader {
public:
    explicit OwnFoldersLoader(std::vector<wxString> dirs) : dirs_(std::move(dirs)) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        wxArrayString tries;
        tries.Add(lang);
        const wxString base = lang.BeforeFirst('_');
        if (base != lang)
            tries.Add(base);
        for (const wxString& l : tries)
            for (const wxString& dir : dirs_) {
                const wxFileName f = CatalogFile(dir, domain, l);
                if (f.FileExists())
                    if (wxMsgCatalog* cat = wxMsgCatalog::CreateFromFile(f.GetFullPath(), domain))
                        return cat;
            }
        return nullptr;
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override
    {
        wxArrayString langs;
        for (const char* l : {"fr", "en", "it"})
            for (const wxString& dir : dirs_)
                if (CatalogFile(dir, domain, l).FileExists() && langs.Index(l) == wxNOT_FOUND)
                    langs.Add(l);
        return langs;
    }

private:
    std::vector<wxString> dirs_;
};

}

std::vector<wxString> CatalogDirectories()
{
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    wxFileName build(exe.GetPath(), "");
    build.AppendDir("locale");
    wxFileName installed(exe.GetPath(), "");
    installed.RemoveLastDir();
    installed.AppendDir("share");
    installed.AppendDir("locale");
    return {build.GetPath(), installed.GetPath()};
}

wxArrayString AvailableCatalogLanguages(const std::vector<wxString>& directories)
{
    return OwnFoldersLoader(directories).GetAvailableTranslations(kCatalogName);
}

bool LoadMessageCatalogs(int language, const std::vector<wxString>& directories)
{
    wxTranslations* t = wxTranslations::Get();
    if (!t) {
        t = new wxTranslations;
        wxTranslations::Set(t);
    }
    t->SetLoader(new OwnFoldersLoader(directories));
    if (language == wxLANGUAGE_FRENCH || language == wxLANGUAGE_ENGLISH || language == wxLANGUAGE_ITALIAN)
        t->SetLanguage(static_cast<wxLanguage>(language));
    return t->AddCatalog(kCatalogName, wxLANGUAGE_ENGLISH_US);
}

}
