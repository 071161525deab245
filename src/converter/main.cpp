// quillon: converts one recording of the older formats to AVI.
//   quillon                     opens the dialog
//   quillon INPUT OUTPUT.avi    converts without a window (exit 0 on success, 1 on failure)
//   quillon --help | --version
// With the dialog, arguments are read with a QCoreApplication, so that the conversion, the help
// and the refusal of a wrong command line never need a display; only the dialog makes a
// QApplication. Without it they are read in plain C++ and nothing of Qt is linked.
#include "QuillonConvert.h"
#include "QuillonTexts.h"

#include "PlatformFile.h"
#include "Process.h"

#ifdef QUILLON_WITH_DIALOG
#include "CQuillonDlg.h"
#include "SkinPalette.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#endif

#include <cstdio>
#include <string>
#include <vector>

#ifndef VIDORRA_VERSION_STRING
#define VIDORRA_VERSION_STRING "0.0.0"
#endif

namespace {

constexpr const char* kUsage = "usage: quillon [--help] [--version] [INPUT OUTPUT.avi]";
constexpr const char* kDescription =
    "Converts one recording of the older formats to AVI.\n"
    "With no arguments the dialog opens; with INPUT and OUTPUT.avi the input is converted without a window.";

int WrongCount()
{
    std::fprintf(stderr, "quillon: give INPUT and OUTPUT.avi, or nothing for the dialog (%s)\n", kUsage);
    return 1;
}

// Paths in UTF-8 (the platform layer reads the command line so on every system).
int ConvertFromCommandLine(const std::string& input, const std::string& output)
{
    // UTF-8 names: a plain std::string would become a path in the Windows code page.
    const ConvertResult r = ConvertRecording(os::PathFromUtf8(input), os::PathFromUtf8(output));
    if (!r.Ok()) {
        std::fprintf(stderr, "quillon: %s\n", QuillonMessage(r).c_str());
        return 1;
    }
    if (r.lastRecordCut)
        std::fprintf(stderr, "quillon: warning: the input ends inside its last record; "
                             "that record was written with the bytes present\n");
    return 0;
}

#ifdef QUILLON_WITH_DIALOG
int RunCommandLine(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIDORRA_VERSION_STRING));
    LoadQuillonLanguage();
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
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
    if (paths.size() != 2)
        return WrongCount();
#ifdef _WIN32
    const auto path = [](const QString& p) { return p.toStdString(); };   // UTF-8, what the layer opens
#else
    const auto path = [](const QString& p) { return QFile::encodeName(p).toStdString(); };   // the bytes given
#endif
    return ConvertFromCommandLine(path(paths[0]), path(paths[1]));
}
#else
int RunCommandLine(int argc, char** argv)
{
    LoadQuillonLanguage();
    const std::vector<std::string> args = os::Utf8Arguments(argc, argv);
    std::vector<std::string> paths;
    bool optionsEnd = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            paths.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "-h" || a == "--help") {
            std::printf("Usage: quillon [options] [INPUT OUTPUT.avi]\n%s\n\n"
                        "Options:\n"
                        "  -h, --help     Displays help on commandline options.\n"
                        "  -v, --version  Displays version information.\n\n"
                        "Arguments:\n"
                        "  INPUT          the recording to convert\n"
                        "  OUTPUT.avi     the AVI file to write\n",
                        kDescription);
            return 0;
        } else if (a == "-v" || a == "--version") {
            std::printf("quillon %s\n", VIDORRA_VERSION_STRING);
            return 0;
        } else {
            const std::string name = a.substr(a[1] == '-' ? 2 : 1);
            std::fprintf(stderr, "quillon: Unknown option '%s'. (%s)\n", name.c_str(), kUsage);
            return 1;
        }
    }
    if (paths.size() != 2)
        return WrongCount();
    return ConvertFromCommandLine(paths[0], paths[1]);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    // The same bytes on every system in what it prints.
    os::UseBinaryStandardStreams();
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
