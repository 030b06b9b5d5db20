// Lists the sub-folders of one folder (content event 0, sorted by name), then counts their tracks.
#pragma once

#include "framework/base/IBackgroundJob.h"
#include "music/library/KivoContentMgr.h"
#include "music/library/TrackCountJob.h"

#include <memory>
#include <platform/files.h>

class KivoContentMgr::ScanFolderJob : public IContentEventProvider, public IBackgroundJob {
public:
    // The folder's path ends in '\'; event 0 goes to the dispatcher.
    ScanFolderJob(const std::wstring& folder, IContentEventDispatcher* dispatcher, TickSource tickSource);
    ~ScanFolderJob() override;

    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
    // Cancels and deletes the inner count job and closes the search; not deleted.
    void cancel() override;

private:
    void addEntry();
    void closeSearch();

    std::wstring m_folder;
    WIN32_FIND_DATAW m_findData {};
    HANDLE m_find = INVALID_HANDLE_VALUE;
    std::vector<RefPtr<PlaylistDataItem>> m_found;
    std::unique_ptr<TrackCountJob> m_countJob;
    TickSource m_tickSource;
};
