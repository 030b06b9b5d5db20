// The music library: the music roots, the playlist cache, the music state, storage cards coming and going, and
// the background jobs that list folders and count their tracks for the playlist page. What they find reaches the
// screens as content events (ContentEvents.h).
#pragma once

#include "framework/base/RefPtr.h"
#include "music/library/IContentEventDispatcher.h"
#include "music/library/IContentEventProvider.h"
#include "music/library/MusicState.h"
#include "music/library/PlaylistCache.h"
#include "music/library/PlaylistDataItem.h"
#include "music/playback/IZanEventWindowListener.h"
#include "services/phone/CallLog.h"
#include "services/phone/CallLogDataItem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KivoContentMgr : public IZanEventWindowListener, public IContentEventProvider, public IContentEventDispatcher {
public:
    // The message in which the shell reports drives added and removed.
    static constexpr UINT kDriveChangeMessage = 0x8101;
    // Drive added (0x100) and drive removed (0x80).
    static constexpr LONG kDriveChangeEvents = 0x180;

    class ScanFolderJob;
    class TrackCountJob;
    // The tick count behind the 250 ms steps and the 1000 ms progress reports.
    using TickSource = std::function<DWORD()>;

    // Scans nothing yet. The tick source defaults to GetTickCount; the music state's shuffle is seeded from the
    // clock.
    explicit KivoContentMgr(TickSource tickSource = {});
    // Unregisters from the event window and the shell, stops the jobs, saves the music state and clears the
    // playlist registry.
    ~KivoContentMgr() override;

    // Builds the roots, registers for storage-card changes and starts the playlist cache.
    void init();
    // The published playlists (stops a scan first).
    void getPlaylists(std::vector<RefPtr<PlaylistDataItem>>& out);
    // One level of the folder browser: the folder roots at once for the play-from-folder root (type 3), else an
    // empty list and the sub-folders later with content event 0. Their tracks are counted in the background.
    std::vector<RefPtr<PlaylistDataItem>>& startScan(
        std::vector<RefPtr<PlaylistDataItem>>& out, PlaylistDataItem* folder);
    // Cancels (waiting for a running step) and deletes the scan and count jobs.
    void stopScan();
    // The phone's call log, held open from the phone book's first rows until the manager's end.
    bool openCallLog();
    DWORD callLogCount();
    // The row of the entry at the index (newest first); null when there is none.
    void callLogEntry(RefPtr<CallLogDataItem>* out, DWORD index);

    MusicState* getMusicState() { return m_musicState.get(); }
    PlaylistCache* getPlaylistCache() { return m_playlistCache.get(); }
    // The folders of "Play from folder", each starting and ending with '\'.
    const std::vector<std::wstring>& getFolderRoots() const { return m_folderRoots; }

    // The shell's drive message (main thread): renews the playlists and sends content event 4.
    void onWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<std::wstring> buildPlaylistRoots() const;
    void buildFolderRoots();
    void registerForDriveChanges();

    TickSource m_tickSource;
    std::unique_ptr<PlaylistCache> m_playlistCache;
    std::unique_ptr<MusicState> m_musicState;
    std::vector<std::wstring> m_folderRoots;
    std::unique_ptr<ScanFolderJob> m_scanJob;
    std::unique_ptr<TrackCountJob> m_countJob;
    HWND m_notifiedWindow = nullptr;
    CallLog m_callLog;
};
