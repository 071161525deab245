/*
 * Parses the command line before the window's application exists and reduces it to a path to open
 * or an exit code. Its QCoreApplication lives only inside the function, because Qt allows one
 * application object at a time and main builds its QApplication afterwards.
 */
#include "StartupArguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#ifndef VIDORRA_VERSION_STRING
#define VIDORRA_VERSION_STRING "0.0.0"
#endif

StartupArguments ParseStartupArguments(int argc, char** argv)
{
    StartupArguments result;
    // Without arguments the defaults stand: empty path, no exit.
    if (argc <= 1)
        return result;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vidorra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIDORRA_VERSION_STRING));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays and exports the footage of vehicle video recorders.\n"
        "With a FOLDER its recordings are imported at start (all time); with a FILE that recording plays."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("a folder of recordings or a recording file"),
                                 QStringLiteral("[FOLDER|FILE]"));
    const auto refuse = [&result](const QString& why) {
        std::fprintf(stderr, "vidorra: %s (see vidorra --help)\n", qPrintable(why));
        result.exit = true;
        result.exitCode = 2;
        return result;
    };
    // parse() reports an error by returning false, where process() would end the program itself,
    // so refuse can choose exit code 2.
    if (!parser.parse(app.arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0);   // exits
    if (parser.isSet(version))
        parser.showVersion();   // exits
    const QStringList paths = parser.positionalArguments();
    // Two paths, as in "a b", are refused with "not 2" in the message.
    if (paths.size() > 1)
        return refuse(QStringLiteral("one FOLDER or FILE at most, not %1").arg(paths.size()));
    if (!paths.isEmpty())
        result.path = paths.front();
    return result;
}
