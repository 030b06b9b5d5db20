// The list of playlist files on the device, kept in "pls_cache" and renewed by a background pass: load the file,
// search the roots, count each playlist's tracks, publish the playlists that have tracks, save.
#pragma once

#include "framework/base/IBackgroundJob.h"
#include "music/library/IContentEventProvider.h"
#include "music/library/PlaylistDataItem.h"
#include "music/library/Serializer.h"

#include <platform/kernel.h>
#include <string>
#include <vector>

class PlaylistCache : public Serializer<PlaylistDataItem>, public IBackgroundJob, public IContentEventProvider {
public:
    static constexpr std::uint32_t kHeaderWord = 0xCE03;

    // Events 1 go to the dispatcher.
    PlaylistCache(const std::wstring& name, IContentEventDispatcher* dispatcher);
    ~PlaylistCache() override;

    // Replaces the roots, forgets the published list and starts the next pass from the file. A queued pass is not
    // cancelled.
    void setRoots(const std::vector<std::wstring>& roots);
    // Starts a pass, cancelling a queued one: at the search when playlists are published, else at the file. The
    // result of submitJob.
    int refresh();
    // Appends the published playlists.
    void getPlaylists(std::vector<RefPtr<PlaylistDataItem>>& out);

    // One phase step.
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
    // Stops the pass; the content manager owns the cache, so it is not deleted.
    void cancel() override;

    // Published becomes the file's playlists when its header word is right.
    void load();
    void save();

private:
    void searchRoots();

    std::vector<std::wstring> m_roots; // guarded by the phase lock
    std::vector<RefPtr<PlaylistDataItem>> m_found;
    std::vector<RefPtr<PlaylistDataItem>> m_withTracks;
    std::vector<RefPtr<PlaylistDataItem>> m_published;
    CRITICAL_SECTION m_phaseLock;
    bool m_submitted = false;
    std::int32_t m_phase = 0;
    size_t m_cursor = 0;
    CRITICAL_SECTION m_listLock;
};
