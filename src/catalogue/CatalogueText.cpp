#include "CatalogueText.h"

#include "LangTexts.h"

std::string CatalogueLangText(const char* form, const char* key, const char* defaultText)
{
    return GetLangText(form, key, QString::fromUtf8(defaultText)).toStdString();
}
