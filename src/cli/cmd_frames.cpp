#include "Commands.h"

#include <cstdio>

int CmdFrames(const Args&)
{
    std::fprintf(stderr, "vidorra-cli: frames is not written yet\n");
    return 1;
}
