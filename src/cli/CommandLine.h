// The command line of vidorra-cli: every command, its options and the forms of their values,
// defined once (CommandLine.cpp); the parse, the help, the version and the shell completions
// all come from these definitions.
#pragma once

// Parses argv and runs the command it names. Exit code: the command's, 0 after --help or
// --version, 2 (with one line on stderr) for a command line that does not parse.
int RunCommandLine(int argc, char** argv);
