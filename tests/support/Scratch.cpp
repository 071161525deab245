#include "Scratch.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
fs::path FreshRoot()
{
    return fs::temp_directory_path() / ("vidorra-" + std::to_string(::getpid()));
}
} // namespace

std::string FreshDir(const std::string& name)
{
    const fs::path dir = FreshRoot() / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir.string();
}

void RemoveFreshDirs()
{
    std::error_code ec;
    fs::remove_all(FreshRoot(), ec);
}

fs::path MemoryBackedRoot()
{
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    fs::path temp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : temp;
}

TempDir::TempDir(const std::string& tag, const fs::path& root)
{
    std::string pattern = ((root.empty() ? fs::temp_directory_path() : root) / ("vidorra-" + tag + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder from " + pattern);
    m_path = pattern;
}

TempDir::~TempDir()
{
    // A test may have taken the rights away from some folder inside: give them back first.
    std::error_code ec;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec) && it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
