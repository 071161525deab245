/*
 * Checks number text strictly, and wraps the reader factory so that a null reader becomes a
 * message and exit code 1.
 */
#include "ReaderOpen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

bool ParseInt(const std::string& text, long long* value)
{
    if (text.empty())
        return false;
    // strtoll leaves errno alone on success, so an older error has to be cleared first.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // "12x" stops before the terminator and is refused.
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    *value = v;
    return true;
}

int OpenReader(const char* command, const std::string& path, int channel, OpenedReader* out)
{
    out->path = path;
    out->reader.reset(CreateFileReader(0, out->path, channel, &out->className));
    if (!out->reader) {
        std::fprintf(stderr, "vidorra-cli %s: %s: not a recording this program can read\n", command,
                     out->path.c_str());
        return 1;
    }
    return 0;
}
