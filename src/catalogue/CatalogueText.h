// The catalogue's translatable texts: one lookup by form, key and English default.
#pragma once

#include <string>

// UTF-8 text for (form, key); `defaultText` when no language text is known.
std::string CatalogueLangText(const char* form, const char* key, const char* defaultText);
