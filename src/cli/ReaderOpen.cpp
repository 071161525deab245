#include "ReaderOpen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

bool ParseInt(const std::string& text, long long* value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    *value = v;
    return true;
}

int OpenReaderFromArgs(const char* command, const Args& args, std::vector<std::string> valued, OpenedReader* out)
{
    valued.push_back("--channel");
    std::vector<std::string> files = Positionals(args, valued);
    if (files.size() != 1) {
        std::fprintf(stderr, "vidorra-cli %s: expected one FILE\n", command);
        return 2;
    }
    long long channel = 0;
    std::string text;
    if (OptionValue(args, "--channel", &text) &&
        (!ParseInt(text, &channel) || channel < 0 || channel > std::numeric_limits<int>::max())) {
        std::fprintf(stderr, "vidorra-cli %s: --channel needs a channel number, not '%s'\n", command, text.c_str());
        return 2;
    }
    out->path = files.front();
    out->reader.reset(CreateFileReader(0, out->path, int(channel), &out->className));
    if (!out->reader) {
        std::fprintf(stderr, "vidorra-cli %s: %s: not a recording this program can read\n", command,
                     out->path.c_str());
        return 1;
    }
    return 0;
}
