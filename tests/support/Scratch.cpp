/*
 * Makes and removes scratch folders for tests and reads files back. There are two kinds of folder:
 * named ones below a root that carries the process id, which stay until the whole root is removed,
 * and randomly named ones that belong to a TempDir and go with it. The maker of random folders
 * also serves as the probe for whether a place can be written to. Failing to make a folder throws,
 * while errors from deleting one are passed over.
 */
#include "Scratch.h"

#include "Process.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
fs::path FreshRoot()
{
    return fs::temp_directory_path() / ("vidorra-" + std::to_string(os::ProcessId()));
}

// A new folder <parent>/<prefix><random letters>, made by this call (never one that was
// there, so nobody can have planted it or a link in its place).
fs::path MakeUniqueDir(const fs::path& parent, const std::string& prefix)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937_64 rng((uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 10; ++i)
            name += letters[rng() % (sizeof letters - 1)];
        const fs::path dir = parent / name;
        std::error_code ec;
        // For a folder that already exists this returns false without an error, so the loop tries
        // another name.
        if (fs::create_directory(dir, ec)) {
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
            return dir;
        }
        // Any other error, such as a missing parent, would come back on each try, so the loop
        // ends.
        if (ec && ec != std::errc::file_exists)
            break;
    }
    throw std::runtime_error("cannot make a scratch folder in " + parent.string());
}

bool WritableFolder(const fs::path& dir)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return false;
    try {
        // Making a folder and removing it again tests real write access, not just the permission
        // bits.
        fs::remove(MakeUniqueDir(dir, "vidorra-probe-"), ec);
        return true;
    } catch (const std::exception&) {
        return false;
    }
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
    if (WritableFolder("/dev/shm"))
        return "/dev/shm";
    fs::path temp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : temp;
}

TempDir::TempDir(const std::string& tag, const fs::path& root)
{
    m_path = MakeUniqueDir(root.empty() ? fs::temp_directory_path() : root, "vidorra-" + tag + "-");
}

TempDir::~TempDir()
{
    // A test may have taken the rights away from some folder inside: give them back first.
    std::error_code ec;
    // The top folder comes first, since the walk below cannot open it without rights.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    // The iterator enters a folder only on the next increment, after the body has restored its
    // rights. Links are skipped because setting permissions follows them and would change a folder
    // outside.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec) && it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string ReadText(const fs::path& path)
{
    // Binary mode keeps line ends as they are in the file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
