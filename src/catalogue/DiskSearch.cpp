#include "DiskSearch.h"

#include "CFileFindEx.h"
#include "NameRecognition.h"

#include <sys/stat.h>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void LowerCurrentThreadPriority()
{
#ifdef __linux__
    // On Linux the nice value is per thread when addressed by thread id.
    const pid_t tid = pid_t(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, id_t(tid), 10);
#endif
}

CDiskSearch::CDiskSearch(const SearchParams& params, Catalogue& catalogue, ISearchProgress* progress)
    : m_params(params), m_catalogue(catalogue), m_progress(progress)
{
}

bool CDiskSearch::Search(const std::string& folder)
{
    // Enter a folder only once: a link back into the tree would otherwise never end the walk.
    const std::string dir = folder.empty() ? std::string("/") : folder;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) {
        if (!m_visited.insert({uint64_t(st.st_dev), uint64_t(st.st_ino)}).second)
            return true;
    }

    const std::string pattern = (dir.back() == '/' ? dir : dir + "/") + "*.*";
    if (m_progress)
        m_progress->OnSearchFolder(pattern);

    CFileFindEx find;
    bool more = find.FindFile(pattern);
    if (!more)
        return true;
    while (more) {
        more = find.FindNextFile();
        if (cancelRequested.load(std::memory_order_relaxed)) {
            find.Close();
            return false;
        }
        if (find.IsDots())
            continue;
        if (find.IsDirectory()) {
            if (!Search(find.GetFilePath())) {
                find.Close();
                return false;
            }
            continue;
        }
        ConsiderFile(find.GetFileName(), find.GetFileTitle(), find.GetFilePath());
    }
    find.Close();
    return true;
}

void CDiskSearch::ConsiderFile(const std::string& name, const std::string& title, const std::string& path)
{
    // The name is checked before the size: the answer is the same and most names fail cheaply.
    const auto found = RecogniseName(name);
    if (!found)
        return;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 100)
        return;
    if (!PassesFilter(*found, m_params))
        return;
    PlaceFile(m_catalogue, title, path, NameDate(*found), NameTime(*found), found->isChannelSet,
              found->canBeAlarm);
}

CDiskSearch::~CDiskSearch()
{
    Cancel();
}

void CDiskSearch::Start()
{
    if (m_thread.joinable())
        return;
    cancelRequested = false;
    m_visited.clear();
    m_thread = std::thread([this] {
        LowerCurrentThreadPriority();
        Search(m_params.folder);
        if (m_progress)
            m_progress->OnSearchOver();
    });
}

void CDiskSearch::Cancel()
{
    cancelRequested = true;
    Join();
}

void CDiskSearch::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}
