#include "CommandRun.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace testsupport {

CommandRun RunCommand(const std::string& command)
{
    CommandRun r;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quote(const std::filesystem::path& p)
{
    std::string q = "'";
    for (char c : p.string()) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

} // namespace testsupport
