#include "CatalogueText.h"

std::string CatalogueLangText(const char*, const char*, const char* defaultText)
{
    return defaultText;
}
