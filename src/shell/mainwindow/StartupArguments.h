// vidorra's command line: --help, --version, and at most one FOLDER or FILE to open at start.
// Read with a QCoreApplication before the window's QApplication exists, so that the help and a
// refused command line need no display.
#pragma once

#include <QString>

struct StartupArguments {
    QString path;         // the FOLDER or FILE given, empty when none
    bool exit = false;    // the program ends here with `exitCode` (help, version, a wrong command line)
    int exitCode = 0;
};

StartupArguments ParseStartupArguments(int argc, char** argv);
