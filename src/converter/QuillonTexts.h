// Quillon's words in the user's language: the texts come from Vidorra's language files, the one
// Vidorra's settings name or, without settings, the one of the system's language.
#pragma once

#include "QuillonConvert.h"

#include <QString>

// Reads the settings and the language file they name. Call once, after the application object.
void LoadQuillonLanguage();

// A failed conversion's message in the user's language: its words, the file and the reason.
QString QuillonMessage(const ConvertResult& result);
