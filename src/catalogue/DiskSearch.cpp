/*
 * Walks a folder tree depth first and places each recognised recording file in the catalogue.
 * Search calls itself for subfolders, and a false result, meaning cancelled, passes up through
 * every level. Start runs the same walk on a thread that fills the catalogue without a lock, so
 * other threads must leave the catalogue alone until the walk is over.
 */
#include "DiskSearch.h"

#include "CFileFindEx.h"
#include "NameRecognition.h"
#include "PathRules.h"
#include "PlatformFile.h"
#include "Process.h"

void LowerCurrentThreadPriority()
{
    os::LowerCurrentThreadPriority();
}

CDiskSearch::CDiskSearch(const SearchParams& params, Catalogue& catalogue, ISearchProgress* progress)
    : m_params(params), m_catalogue(catalogue), m_progress(progress)
{
}

bool CDiskSearch::Search(const std::string& folder)
{
    // Enter a folder only once: a link back into the tree would otherwise never end the walk.
    const std::string dir = folder.empty() ? os::WholeDiskFolder() : folder;
    os::FileFacts facts;
    // A folder already entered is passed over as if empty; one whose facts cannot be read is
    // walked without this check.
    if (os::FactsOf(dir, &facts)) {
        if (!m_visited.insert({facts.identity.volume, facts.identity.index}).second)
            return true;
    }

    const std::string pattern = os::JoinPath(dir, "*.*");
    if (m_progress)
        m_progress->OnSearchFolder(pattern);

    CFileFindEx find;
    bool more = find.FindFile(pattern);
    // A folder that cannot be listed does not end the walk of the others.
    if (!more)
        return true;
    while (more) {
        // Makes the entry current before any query below; the result already speaks of the entry
        // after it.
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
    os::FileFacts facts;
    if (!os::FactsOf(path, &facts) || !facts.isRegular || facts.size <= 100)
        return;
    if (!PassesFilter(*found, m_params))
        return;
    PlaceFile(m_catalogue, title, path, NameDate(*found), NameTime(*found), found->isChannelSet,
              found->canBeAlarm);
}

CDiskSearch::~CDiskSearch()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    Cancel();
}

void CDiskSearch::Start()
{
    // A finished thread stays joinable until Join, so a new Start does nothing before that.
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
