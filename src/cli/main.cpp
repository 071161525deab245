// vidorra-cli: the core of Vidorra from the command line. The commands and their options are
// defined in CommandLine.cpp, each command's work in its cmd_*.cpp.
#include "CommandLine.h"

int main(int argc, char** argv)
{
    return RunCommandLine(argc, argv);
}
