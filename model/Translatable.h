#pragma once
// Texts shown to the user are kept in English in tables marked with OMBRELIX_TR, so the
// catalog tools can find them; the window layer installs a translator that looks them up
// at the moment they are shown. Without a translator every text stays English.

#include <string>

#define OMBRELIX_TR(s) s

namespace ombrelix {

using TextTranslator = std::string (*)(const char* english);

// Installs the translator (null restores English). Called once by the window layer.
void SetTextTranslator(TextTranslator translator);

// The translation of an English text marked with OMBRELIX_TR.
std::string TranslateText(const char* english);

}
