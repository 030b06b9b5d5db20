/*
 * Keeps the playing position in a playlist and moves it forward, back or through a shuffled order.
 * m_order holds indexes into m_tracks, m_position is a place in m_order, and m_index is the track
 * found there, so shuffling rearranges m_order and leaves the tracks alone. The getters and
 * setShuffle call ensureLoaded first, which restores the saved playlist on first use. One lock
 * guards the state; methods call each other while holding it, which works because a critical
 * section can be entered again by its owner.
 */
#include "music/library/MusicState.h"

#include "framework/base/CriticalSectionLock.h"
#include "music/library/LibraryFiles.h"
#include "services/device/KivoSettings.h"

#include <algorithm>
#include <numeric>

MusicState::MusicState(std::uint32_t shuffleSeed)
    : Serializer<PlaylistDataItem>(L"state_cache")
    , m_random(shuffleSeed)
{
    InitializeCriticalSection(&m_lock);
}

MusicState::~MusicState()
{
    {
        CriticalSectionLock lock(m_lock);
        // A state that was not loaded must not overwrite the saved playlist with an empty list.
        if (m_loaded) {
            std::vector<RefPtr<PlaylistDataItem>> records;
            if (m_playlist) records.push_back(m_playlist);
            save(0, records);
            KivoSettings* settings = KivoSettings::instance();
            if (m_currentTrack && settings) settings->setCurrentTrack(m_currentTrack->getPath());
        }
    }
    // The inner block has released the lock by now; it must not be deleted while held.
    DeleteCriticalSection(&m_lock);
}

HRESULT MusicState::setPlaylist(PlaylistDataItem* item)
{
    CriticalSectionLock lock(m_lock);
    // The item is kept even when it turns out to have no tracks, while everything from the old
    // playlist is cleared.
    m_playlist = item;
    m_tracks.clear();
    m_order.clear();
    m_position = -1;
    m_index = -1;
    m_currentTrack = nullptr;
    if (!item) return E_INVALIDARG;
    HRESULT result = E_INVALIDARG;
    if (SUCCEEDED(getTracks(item, m_tracks)) && !m_tracks.empty()) {
        m_order.resize(m_tracks.size());
        std::iota(m_order.begin(), m_order.end(), 0);
        // With m_position at -1, next selects place 0, the first track.
        next();
        result = S_OK;
    }
    m_loaded = true;
    return result;
}

// The caller holds the lock. With an empty order next passes 0 and previous passes -1, and both
// end in the branch that clears the current track.
RefPtr<AudioDataItem> MusicState::selectPosition(std::int32_t position)
{
    auto entries = static_cast<std::int32_t>(m_order.size());
    if (position >= 0 && position < entries) {
        m_position = position;
        m_index = m_order[static_cast<size_t>(position)];
        m_currentTrack = m_tracks[static_cast<size_t>(m_index)];
    } else {
        m_position = -1;
        m_index = -1;
        m_currentTrack = nullptr;
    }
    AudioDataItem::loadTags(m_currentTrack.get());
    return m_currentTrack;
}

RefPtr<AudioDataItem> MusicState::next()
{
    CriticalSectionLock lock(m_lock);
    std::int32_t position = m_position + 1;
    if (position >= static_cast<std::int32_t>(m_order.size())) position = 0;
    return selectPosition(position);
}

RefPtr<AudioDataItem> MusicState::previous()
{
    CriticalSectionLock lock(m_lock);
    std::int32_t position = m_position - 1;
    if (position < 0) position = static_cast<std::int32_t>(m_order.size()) - 1;
    return selectPosition(position);
}

void MusicState::setShuffle(bool on)
{
    ensureLoaded();
    CriticalSectionLock lock(m_lock);
    if (!m_playlist) return;
    if (!on) {
        // Sorted, the order is 0, 1, 2 and so on, so place and index agree: track 2 at place 0 of
        // {2, 0, 1} moves to place 2.
        std::sort(m_order.begin(), m_order.end());
        if (m_index >= 0 && m_index < static_cast<std::int32_t>(m_order.size())) {
            m_position = m_index;
        } else {
            m_position = -1;
            m_index = -1;
            m_currentTrack = nullptr;
        }
        return;
    }
    for (size_t place = 1; place < m_order.size(); ++place) {
        // At place 32767 the largest single draw, 32767, is below 32768, so a second draw widens
        // it to 30 bits.
        std::uint64_t draw = m_random.draw15();
        // Wide enough draws for long lists: 15 more bits while the largest possible draw is below place + 1.
        for (std::uint64_t largest = 0x7FFF; largest < place + 1; largest = largest << 15 | 0x7FFF)
            draw = (draw << 15) + m_random.draw15();
        // The remainder runs from 0 to place, so an entry may also stay put: with {0, 1, 2}, place
        // 2 and draw 7, 7 % 3 is 1 and the result is {0, 2, 1}.
        std::swap(m_order[place], m_order[draw % (place + 1)]);
    }
    // The current track plays on; just its place in the order is looked up again.
    auto found = std::find(m_order.begin(), m_order.end(), m_index);
    if (found != m_order.end()) m_position = static_cast<std::int32_t>(found - m_order.begin());
}

RefPtr<PlaylistDataItem> MusicState::getCurrentPlaylist()
{
    ensureLoaded();
    CriticalSectionLock lock(m_lock);
    return m_playlist;
}

RefPtr<AudioDataItem> MusicState::getCurrentTrack()
{
    ensureLoaded();
    CriticalSectionLock lock(m_lock);
    return m_currentTrack;
}

DWORD MusicState::getTrackCount()
{
    ensureLoaded();
    CriticalSectionLock lock(m_lock);
    return static_cast<DWORD>(m_tracks.size());
}

DWORD MusicState::getTrackNumber()
{
    ensureLoaded();
    CriticalSectionLock lock(m_lock);
    // Taken from m_index, so shuffling does not change the number shown.
    return m_currentTrack ? static_cast<DWORD>(m_index + 1) : 0;
}

void MusicState::loadCache()
{
    std::vector<RefPtr<PlaylistDataItem>> records = load();
    if (records.size() == 1) m_playlist = records.front();
}

void MusicState::ensureLoaded()
{
    CriticalSectionLock lock(m_lock);
    if (m_loaded) return;
    loadCache();
    if (!m_playlist || FAILED(setPlaylist(m_playlist.get()))) {
        // Set on failure too, so that later getters do not read the file again.
        m_loaded = true;
        return;
    }
    KivoSettings* settings = KivoSettings::instance();
    std::wstring currentPath = settings ? settings->getCurrentTrack() : std::wstring();
    // When no path matches, the first track chosen by setPlaylist stays current.
    for (size_t place = 0; place < m_tracks.size(); ++place) {
        if (m_tracks[place]->getPath() != currentPath) continue;
        m_index = static_cast<std::int32_t>(place);
        // setPlaylist has just built the order unshuffled, so m_order[place] equals place.
        m_position = m_order[place];
        m_currentTrack = m_tracks[place];
        AudioDataItem::loadTags(m_currentTrack.get());
        break;
    }
    m_loaded = true;
}
