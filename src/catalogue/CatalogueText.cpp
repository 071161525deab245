#include "CatalogueText.h"

#ifdef VIDORRA_HAVE_LANG_TEXTS
#include "LangTexts.h"

std::string CatalogueLangText(const char* form, const char* key, const char* defaultText)
{
    return GetLangText(form, key, QString::fromUtf8(defaultText)).toStdString();
}
#else
// Built without the shell's language texts (a build of the core alone): the English defaults.
std::string CatalogueLangText(const char*, const char*, const char* defaultText)
{
    return defaultText;
}
#endif
