/*
 * Passes each text lookup on to LangText with its arguments unchanged.
 */
#include "CatalogueText.h"

#include "LangLookup.h"

std::string CatalogueLangText(const char* form, const char* key, const char* defaultText)
{
    return LangText(form, key, defaultText);
}
