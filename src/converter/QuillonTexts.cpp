/*
 * Loads the language texts by one of two routes fixed at build time, and turns a conversion result
 * into a message from the words for its status and the file and reason it carries.
 */
#include "QuillonTexts.h"

#include "LangLookup.h"

#ifdef QUILLON_QT_SETTINGS
#include "AppSettings.h"
#include "LangTexts.h"
#endif

void LoadQuillonLanguage()
{
#ifdef QUILLON_QT_SETTINGS
    // The windows' own reading: on Windows the settings live in the registry.
    LoadSettings();
    LoadLanguageFile();
#else
    ReadUserLanguageFile();
#endif
}

namespace {

const LangKey& WordsOf(ConvertStatus status)
{
    switch (status) {
    case ConvertStatus::InputNotOpened: return Lang::QuillonInputNotOpened;
    case ConvertStatus::InputTooShort: return Lang::QuillonNotRecording;
    case ConvertStatus::InputReadFailed: return Lang::QuillonInputReadFailed;
    case ConvertStatus::OutputNotOpened: return Lang::QuillonOutputNotOpened;
    case ConvertStatus::OutputTooLarge: return Lang::QuillonOutputTooLarge;
    case ConvertStatus::NoVideo: return Lang::QuillonNoVideo;
    // SameFile shares the write failure's words, and its reason tells the two apart. Ok does not
    // arrive here, since QuillonMessage returns before the call.
    case ConvertStatus::SameFile:
    case ConvertStatus::OutputWriteFailed:
    case ConvertStatus::Ok: break;
    }
    return Lang::QuillonOutputWriteFailed;
}

} // namespace

std::string QuillonMessage(const ConvertResult& result)
{
    if (result.Ok())
        return LangText(Lang::QuillonDone);
    return LangText(WordsOf(result.status)) + " \"" + result.file + "\": " + result.reason;
}
