// Counts the playable tracks of playlist items in steps of at most 250 ms, sending progress at most once a second
// per folder until its count has once been final.
#pragma once

#include "framework/base/IBackgroundJob.h"
#include "music/library/KivoContentMgr.h"

#include <platform/files.h>

class KivoContentMgr::TrackCountJob : public IBackgroundJob {
public:
    TrackCountJob(std::vector<RefPtr<PlaylistDataItem>> items, TickSource tickSource);
    ~TrackCountJob() override;

    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
    // Closes the search, forgets the item being counted (its count becomes unknown) and the rest; not deleted.
    void cancel() override;

private:
    // Counts folder entries until the folder is done (true) or the step's time is up (false).
    bool countFolder(PlaylistDataItem* item, DWORD stepStart);
    void countEntry(PlaylistDataItem* item);
    void closeSearch();

    TickSource m_tickSource;
    DWORD m_lastReport;
    std::vector<RefPtr<PlaylistDataItem>> m_items;
    size_t m_cursor = 0;
    WIN32_FIND_DATAW m_findData {};
    HANDLE m_find = INVALID_HANDLE_VALUE;
    DWORD m_count = 0;
};
