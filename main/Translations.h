#pragma once
#include <wx/intl.h>
#include <wx/string.h>

#include <vector>

// The program's message catalogs ("ombrelix", French, English and Italian). They are
// looked up only in the program's own folders, never in the working directory:
//   <program folder>/locale/<lang>/LC_MESSAGES/ombrelix.mo          (build tree)
//   <program folder>/../share/locale/<lang>/LC_MESSAGES/ombrelix.mo (installed)
// The toolkit's own catalog (its buttons, the progress dialog's texts) comes from the
// system's locale folder, where the toolkit's translations package puts it.
namespace ombrelix {

inline constexpr const char* kCatalogName = "ombrelix";

// The folders searched, in order.
std::vector<wxString> CatalogDirectories();

// The folders searched for the toolkit's catalog, in order.
std::vector<wxString> ToolkitCatalogDirectories();

// Loads the program's catalog and the toolkit's into new translations of the toolkit,
// which replace any earlier ones. French, English or Italian are used as given;
// any other value lets the toolkit choose among the catalogs present from the user's
// preferred languages, English when none matches. True when the chosen language's
// catalog of the program was loaded, or when the texts stay in English (the source
// language); a missing toolkit catalog only leaves the toolkit's texts in English.
bool LoadMessageCatalogs(int language, const std::vector<wxString>& directories = CatalogDirectories(),
                         const std::vector<wxString>& toolkitDirectories = ToolkitCatalogDirectories());

// Sets the C library's locale from the environment (LC_ALL, LC_MESSAGES, LANG, ...), so
// that GTK's own texts (Yes, No, Cancel on its buttons) come in the desktop's language
// from its catalogs. Numbers keep the C library's plain form ('.' before decimals) for
// every file, setting and text the program writes or reads. False when the environment
// names a locale the system does not have: the plain C locale then stays for what it
// names.
bool UseEnvironmentLocale();

// Languages whose catalog is present in the folders ("fr", "en", "it").
wxArrayString AvailableCatalogLanguages(const std::vector<wxString>& directories = CatalogDirectories());

}
