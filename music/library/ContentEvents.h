// What the music library tells the screens: content events and track-count changes.
#pragma once

#include <platform/types.h>

// Content event codes. Code 3 is never sent.
enum ContentEvent : int {
    // The sub-folders of a scanned folder are listed; data: the std::vector<RefPtr<PlaylistDataItem>>, sorted by
    // name, valid during the call. Job thread.
    kContentEventFoldersListed = 0,
    // The list of playlist files was loaded or renewed; no data. Job thread.
    kContentEventPlaylistsChanged = 1,
    // An item's track count changed; data: the PlaylistDataItem. The thread that counts.
    kContentEventTrackCountChanged = 2,
    // A storage card was added or removed; no data. Main thread.
    kContentEventStorageCardChanged = 4,
};

// Runs with its dispatcher's lock held: it must not wait for a thread that adds or removes listeners of the same
// dispatcher, and on a job thread it must not start or stop scans.
class IContentEventListener {
public:
    virtual void onContentEvent(int code, void* data) = 0;

protected:
    virtual ~IContentEventListener() = default;
};

class ITracksChangeListener {
public:
    virtual void onTracksChanged(DWORD trackCount) = 0;

protected:
    virtual ~ITracksChangeListener() = default;
};
