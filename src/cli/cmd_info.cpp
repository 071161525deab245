#include "Commands.h"

#include <cstdio>

int CmdInfo(const Args&)
{
    std::fprintf(stderr, "vidorra-cli: info is not written yet\n");
    return 1;
}
