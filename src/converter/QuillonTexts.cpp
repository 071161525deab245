#include "QuillonTexts.h"

#include "AppSettings.h"
#include "LangTexts.h"

void LoadQuillonLanguage()
{
    LoadSettings();
    LoadLanguageFile();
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
    case ConvertStatus::SameFile:
    case ConvertStatus::OutputWriteFailed:
    case ConvertStatus::Ok: break;
    }
    return Lang::QuillonOutputWriteFailed;
}

} // namespace

QString QuillonMessage(const ConvertResult& result)
{
    if (result.Ok())
        return GetLangText(Lang::QuillonDone);
    return GetLangText(WordsOf(result.status)) + QStringLiteral(" \"") +
           QString::fromStdString(result.file) + QStringLiteral("\": ") +
           QString::fromLocal8Bit(result.reason.c_str());
}
