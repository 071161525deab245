// Quillon's words in the user's language: the texts come from Vidorra's language files, the one
// Vidorra's settings name or, without settings, the one of the system's language.
#pragma once

#include "QuillonConvert.h"

#include <string>

// Reads the settings and the language file they name. Call once, after the application object
// (when there is one).
void LoadQuillonLanguage();

// A failed conversion's message in the user's language (UTF-8): its words, the file and the
// reason.
std::string QuillonMessage(const ConvertResult& result);
