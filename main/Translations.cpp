#include "main/Translations.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include <algorithm>
#include <clocale>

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
// directory): the program's catalog in its own folders, any other (the toolkit's) in the
// system's.
class OwnFoldersLoader : public wxTranslationsLoader {
public:
    OwnFoldersLoader(std::vector<wxString> dirs, std::vector<wxString> toolkitDirs)
        : dirs_(std::move(dirs)), toolkitDirs_(std::move(toolkitDirs))
    {
    }

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        wxArrayString tries;
        tries.Add(lang);
        const wxString base = lang.BeforeFirst('_');
        if (base != lang)
            tries.Add(base);
        const std::vector<wxString>& dirs = domain == kCatalogName ? dirs_ : toolkitDirs_;
        for (const wxString& l : tries)
            for (const wxString& dir : dirs) {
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
    std::vector<wxString> toolkitDirs_;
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

std::vector<wxString> ToolkitCatalogDirectories()
{
    std::vector<wxString> dirs;
    for (const wxString& prefix : {wxGetInstallPrefix(), wxString("/usr")}) {
        if (prefix.empty())
            continue;
        wxFileName dir(prefix, "");
        dir.AppendDir("share");
        dir.AppendDir("locale");
        if (std::find(dirs.begin(), dirs.end(), dir.GetPath()) == dirs.end())
            dirs.push_back(dir.GetPath());
    }
    return dirs;
}

bool UseEnvironmentLocale()
{
    bool complete = std::setlocale(LC_ALL, "") != nullptr;
    if (!complete) {
        // One category naming a missing locale refuses them all: the plain locale, then
        // the texts' language and the characters' encoding on their own.
        std::setlocale(LC_ALL, "C");
        for (int category : {LC_CTYPE, LC_MESSAGES})
            std::setlocale(category, "");
    }
    std::setlocale(LC_NUMERIC, "C");
    return complete;
}

wxArrayString AvailableCatalogLanguages(const std::vector<wxString>& directories)
{
    return OwnFoldersLoader(directories, {}).GetAvailableTranslations(kCatalogName);
}

bool LoadMessageCatalogs(int language, const std::vector<wxString>& directories,
                         const std::vector<wxString>& toolkitDirectories)
{
    // Fresh translations: catalogs an earlier choice loaded (the toolkit's French one,
    // say) must not answer for the language chosen now.
    auto* t = new wxTranslations;
    wxTranslations::Set(t);
    t->SetLoader(new OwnFoldersLoader(directories, toolkitDirectories));
    if (language == wxLANGUAGE_FRENCH || language == wxLANGUAGE_ENGLISH || language == wxLANGUAGE_ITALIAN)
        t->SetLanguage(static_cast<wxLanguage>(language));
    // The toolkit's first: a text both know is then taken from the program's catalog,
    // which is searched first.
    t->AddStdCatalog();
    return t->AddCatalog(kCatalogName, wxLANGUAGE_ENGLISH_US);
}

}
