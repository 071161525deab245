// The folder walk of scan and gps on the progress bar: the folders entered so far (how
// many there will be is not known before the walk ends).
#pragma once

#include "DiskSearch.h"
#include "Progress.h"

#include <string>

class CSearchBar : public ISearchProgress {
public:
    CSearchBar(CProgress& progress, std::string label) : m_progress(progress), m_label(std::move(label)) {}

    void OnSearchFolder(const std::string&) override
    {
        ++m_folders;
        m_progress.Update(-1, m_label + ": " + std::to_string(m_folders) + (m_folders == 1 ? " folder" : " folders"));
    }
    void OnSearchOver() override {}

private:
    CProgress& m_progress;
    std::string m_label;
    long m_folders = 0;
};
