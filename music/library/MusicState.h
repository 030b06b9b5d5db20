// The music being played: the current playlist, its tracks, the play order (normal or shuffled) and the current
// track. "state_cache" keeps the playlist across runs, the settings keep the track.
#pragma once

#include "framework/base/RefPtr.h"
#include "music/library/AudioDataItem.h"
#include "music/library/PlaylistDataItem.h"
#include "music/library/Serializer.h"
#include "music/library/ShuffleGenerator.h"

#include <platform/kernel.h>
#include <vector>

class MusicState : public Serializer<PlaylistDataItem> {
public:
    explicit MusicState(std::uint32_t shuffleSeed = ShuffleGenerator::clockSeed());
    // Saves the state when it was loaded.
    ~MusicState() override;

    // 0, or E_INVALIDARG for a null item or a playlist without tracks; the first track becomes current.
    HRESULT setPlaylist(PlaylistDataItem* item);
    // The next or previous track of the play order, wrapping around; null when there is none.
    RefPtr<AudioDataItem> next();
    RefPtr<AudioDataItem> previous();
    void setShuffle(bool on);

    RefPtr<PlaylistDataItem> getCurrentPlaylist();
    RefPtr<AudioDataItem> getCurrentTrack();
    DWORD getTrackCount();
    // The current track's place in the playlist from 1; 0 without one.
    DWORD getTrackNumber();

    // Restores the playlist of "state_cache" and the track of the settings, once.
    void ensureLoaded();

private:
    void loadCache();
    RefPtr<AudioDataItem> selectPosition(std::int32_t position);

    RefPtr<PlaylistDataItem> m_playlist;
    RefPtr<AudioDataItem> m_currentTrack;
    std::vector<RefPtr<AudioDataItem>> m_tracks;
    std::vector<std::int32_t> m_order;
    std::int32_t m_position = -1;
    std::int32_t m_index = -1;
    bool m_loaded = false;
    CRITICAL_SECTION m_lock;
    ShuffleGenerator m_random;
};
