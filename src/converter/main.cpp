// quillon: converts one recording of the older formats to AVI.
//   quillon                     opens the dialog
//   quillon INPUT OUTPUT.avi    converts without a window (exit 0 on success, 1 on failure)
//   quillon --help | --version
// Arguments are read with a QCoreApplication, so that the conversion, the help and the refusal of
// a wrong command line never need a display; only the dialog makes a QApplication.
#include "QuillonConvert.h"
#include "QuillonTexts.h"

#ifdef QUILLON_WITH_DIALOG
#include "CQuillonDlg.h"
#include "SkinPalette.h"

#include <QApplication>
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#ifndef VIDORRA_VERSION_STRING
#define VIDORRA_VERSION_STRING "0.0.0"
#endif

namespace {

constexpr const char* kUsage = "usage: quillon [--help] [--version] [INPUT OUTPUT.avi]";

int ConvertFromCommandLine(const QString& input, const QString& output)
{
    const ConvertResult r = ConvertRecording(QFile::encodeName(input).toStdString(), QFile::encodeName(output).toStdString());
    if (!r.Ok()) {
        std::fprintf(stderr, "quillon: %s\n", QuillonMessage(r).toLocal8Bit().constData());
        return 1;
    }
    if (r.lastRecordCut)
        std::fprintf(stderr, "quillon: warning: the input ends inside its last record; "
                             "that record was written with the bytes present\n");
    return 0;
}

int RunCommandLine(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIDORRA_VERSION_STRING));
    LoadQuillonLanguage();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts one recording of the older formats to AVI.\n"
        "With no arguments the dialog opens; with INPUT and OUTPUT.avi the input is converted without a window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("the recording to convert"), QStringLiteral("[INPUT"));
    parser.addPositionalArgument(QStringLiteral("OUTPUT.avi"), QStringLiteral("the AVI file to write"),
                                 QStringLiteral("OUTPUT.avi]"));
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "quillon: %s (%s)\n", qPrintable(parser.errorText()), kUsage);
        return 1;
    }
    if (parser.isSet(help))
        parser.showHelp(0);   // exits
    if (parser.isSet(version))
        parser.showVersion();   // exits
    const QStringList paths = parser.positionalArguments();
    if (paths.size() != 2) {
        std::fprintf(stderr, "quillon: give INPUT and OUTPUT.avi, or nothing for the dialog (%s)\n", kUsage);
        return 1;
    }
    return ConvertFromCommandLine(paths[0], paths[1]);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return RunCommandLine(argc, argv);
#ifdef QUILLON_WITH_DIALOG
    QApplication app(argc, argv);
    // Vidorra's look, so that the two programs read alike.
    ApplySkinPalette(app);
    LoadQuillonLanguage();
    CQuillonDlg dialog;
    dialog.exec();
    return 0;
#else
    std::fprintf(stderr, "quillon: built without its dialog (%s)\n", kUsage);
    return 1;
#endif
}
