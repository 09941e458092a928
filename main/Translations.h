#pragma once
#include <wx/intl.h>
#include <wx/string.h>

#include <vector>

// The program's message catalogs ("ombrelix", French, English and Italian). They are
// looked up only in the program's own folders, never in the working directory:
//   <program folder>/locale/<lang>/LC_MESSAGES/ombrelix.mo          (build tree)
//   <program folder>/../share/locale/<lang>/LC_MESSAGES/ombrelix.mo (installed)
namespace ombrelix {

inline constexpr const char* kCatalogName = "ombrelix";

// The folders searched, in order.
std::vector<wxString> CatalogDirectories();

// Loads the catalog into the toolkit's translations (creating them when the locale did
// not). French, English or Italian are used as given; any other value lets the toolkit
// choose among the catalogs present from the user's preferred languages, English when
// none matches. True when the chosen language's catalog was loaded, or when the texts
// stay in English (the source language).
bool LoadMessageCatalogs(int language, const std::vector<wxString>& directories = CatalogDirectories());

// Languages whose catalog is present in the folders ("fr", "en", "it").
wxArrayString AvailableCatalogLanguages(const std::vector<wxString>& directories = CatalogDirectories());

}
