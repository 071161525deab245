#include "CommandRun.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

namespace testsupport {

CommandRun RunCommand(const std::string& command, Stderr stderrTo)
{
    CommandRun r;
    const std::string line = stderrTo == Stderr::Merged ? command + " 2>&1" : command;
    std::FILE* p = popen(line.c_str(), "r");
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

std::string OutputOf(const std::string& command)
{
    return RunCommand(command, Stderr::Shown).output;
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

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

} // namespace testsupport
