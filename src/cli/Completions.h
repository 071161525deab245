// Shell completions for bash and zsh, written from the parser's own definitions of the
// commands and options, so they can never drift from what the program accepts.
// The type name of a value says what to offer: a name with FILE (or PICTURE, SOUND, F) files,
// FOLDER or DIR folders, "a|b|c" in lower case its choices, anything else nothing.
#pragma once

#include <string>

namespace CLI {
class App;
}

struct CompletionOptions {
    std::string shell;        // bash or zsh
    std::string out;          // empty: standard output
};

// The `completion` command (the build runs it to make the installed scripts); `app` is the
// whole command line.
int CmdCompletion(const CLI::App& app, const CompletionOptions& o);

// The scripts themselves.
std::string BashCompletion(const CLI::App& app);
std::string ZshCompletion(const CLI::App& app);
