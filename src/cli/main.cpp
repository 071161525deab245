// vidorra-cli: the core of Vidorra from the command line. The commands and their options are
// defined in CommandLine.cpp, each command's work in its cmd_*.cpp.
#include "CommandLine.h"
#include "Process.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The progress line erases to the end of its line with an escape.
    os::EnableConsoleEscapes();
    // The arguments as UTF-8 whatever the system hands main().
    std::vector<std::string> args = os::Utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // The same bytes on every system, whether text or a file sent to standard output.
    os::UseBinaryStandardStreams();
    return RunCommandLine(int(args.size()), pointers.data());
}
