// The disk search: walks a folder tree, recognises recording files by name and places each
// into the catalogue. Reports the folder it enters and its end through ISearchProgress (the
// dialog turns them into its posted messages 0x9431 and 0x9430).
#pragma once

#include "Catalogue.h"
#include "SearchParams.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <utility>

constexpr unsigned kMsgSearchOver = 0x9430;
constexpr unsigned kMsgSearchFolder = 0x9431;

class ISearchProgress {
public:
    virtual ~ISearchProgress() = default;
    // The pattern of the folder being entered (called on the search thread).
    virtual void OnSearchFolder(const std::string& pattern) = 0;
    // The search thread is done (normally or cancelled).
    virtual void OnSearchOver() = 0;
};

class CDiskSearch {
public:
    CDiskSearch(const SearchParams& params, Catalogue& catalogue, ISearchProgress* progress = nullptr);
    // Stops a running walk first.
    ~CDiskSearch();
    CDiskSearch(const CDiskSearch&) = delete;
    CDiskSearch& operator=(const CDiskSearch&) = delete;

    // Walks `folder`; false when cancelled. Every directory is entered once at most, so links
    // that lead back into the tree cannot loop the walk.
    bool Search(const std::string& folder);

    // Runs Search(params.folder) on a thread below normal priority, then reports OnSearchOver.
    void Start();
    // Asks the walk to stop at its next entry and waits for the thread (no-op when none runs).
    void Cancel();
    // Waits for the thread without asking it to stop.
    void Join();
    bool Running() const { return m_thread.joinable(); }

    std::atomic<bool> cancelRequested{false};

private:
    // Recognises and places one file found in the walk.
    void ConsiderFile(const std::string& name, const std::string& title, const std::string& path);

    SearchParams m_params;
    Catalogue& m_catalogue;
    ISearchProgress* m_progress;
    std::set<std::pair<uint64_t, uint64_t>> m_visited;   // identity (os::FileIdentity) of every folder entered
    std::thread m_thread;
};

// Lowers the calling thread's scheduling priority (a search must not slow the window down).
void LowerCurrentThreadPriority();
