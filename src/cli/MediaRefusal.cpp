// What a build without FFmpeg is asked for and cannot do: it says so and does nothing.
#include "Commands.h"

#include <cstdio>

int RefuseWithoutFfmpeg(const char* what)
{
    std::fprintf(stderr, "vidorra-cli: this build has no FFmpeg: %s\n", what);
    return 1;
}

#ifdef VIDORRA_NO_FFMPEG
int CmdSnapshot(const SnapshotOptions&)
{
    return RefuseWithoutFfmpeg("snapshot");
}
#endif
