// Opening a recording for a command: FILE and --channel N from the arguments, the reader
// from the factory (writable 0). Messages for the user go to stderr.
#pragma once

#include "Commands.h"
#include "CxFileReader.h"

#include <memory>
#include <string>

struct OpenedReader {
    std::unique_ptr<CxFileReader> reader;
    std::string path;
    const char* className = "";
};

// Parses a whole decimal integer (optionally signed); false for anything else.
bool ParseInt(const std::string& text, long long* value);

// Exit code 0 and `out` filled, 1 when no reader opens the file, 2 for bad arguments.
// `valued` names the command's options that take a value (--channel is always one).
int OpenReaderFromArgs(const char* command, const Args& args, std::vector<std::string> valued, OpenedReader* out);
