// Opening a recording for a command: the reader of FILE's channel from the factory (writable 0).
// Messages for the user go to stderr.
#pragma once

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

// Exit code 0 and `out` filled, 1 (with a message) when no reader opens the file.
int OpenReader(const char* command, const std::string& path, int channel, OpenedReader* out);
