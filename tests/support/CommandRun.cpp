#include "CommandRun.h"

#include <array>
#include <cstdio>
#include <sstream>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace testsupport {

namespace {
#ifdef _WIN32
// cmd.exe reads the line; the wide call keeps non-ASCII paths, and the pipe is binary so the
// output's bytes are the program's.
std::FILE* OpenPipe(const std::string& line)
{
    // cmd /c drops the first and last quote of a line that starts with one.
    return _wpopen(std::filesystem::path(std::u8string(line.begin(), line.end())).wstring().insert(0, L"\"").append(L"\"").c_str(),
                   L"rb");
}
int ClosePipe(std::FILE* p) { return _pclose(p); }
#else
std::FILE* OpenPipe(const std::string& line) { return popen(line.c_str(), "r"); }
int ClosePipe(std::FILE* p)
{
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif
} // namespace

CommandRun RunCommand(const std::string& command, Stderr stderrTo)
{
    CommandRun r;
    const std::string line = stderrTo == Stderr::Merged ? command + " 2>&1" : command;
    std::FILE* p = OpenPipe(line);
    if (!p)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    r.status = ClosePipe(p);
    return r;
}

std::string OutputOf(const std::string& command)
{
    return RunCommand(command, Stderr::Shown).output;
}

std::string Quote(const std::filesystem::path& p)
{
#ifdef _WIN32
    // cmd.exe and the C runtime's argument split: double quotes (no path holds one).
    const std::u8string u = p.u8string();
    return "\"" + std::string(u.begin(), u.end()) + "\"";
#else
    std::string q = "'";
    for (char c : p.string()) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
#endif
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
