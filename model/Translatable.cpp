/*
 * Keeps one atomic translator pointer and passes English texts through it, returning them
 * unchanged when none is installed.
 */
#include "model/Translatable.h"

#include <atomic>

namespace ombrelix {
namespace {
std::atomic<TextTranslator> g_translator{nullptr};
}

void SetTextTranslator(TextTranslator translator)
{
    g_translator.store(translator);
}

std::string TranslateText(const char* english)
{
    if (!english)
        return {};
    const TextTranslator t = g_translator.load();
    return t ? t(english) : std::string(english);
}

}
