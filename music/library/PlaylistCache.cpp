/*
 * Finds the device's playlists in a background pass and publishes those with tracks. refresh
 * submits the cache as a job, and each run call does one step of the phase in m_phase: 0 loads the
 * file, 1 searches, 2 counts one playlist per call and then publishes, 3 saves. The phase lock
 * guards the roots, m_phase and m_submitted, the list lock guards m_published; where both are
 * needed, the phase lock is taken first.
 */
#include "music/library/PlaylistCache.h"

#include "framework/base/BackgroundMgrRegistry.h"
#include "framework/base/CriticalSectionLock.h"
#include "music/library/LibraryFiles.h"
#include "music/library/PlaylistRegistry.h"
#include "music/tags/MediaPaths.h"

#include <algorithm>

namespace {

constexpr int kSearchDepth = 65535;
constexpr std::int32_t kCacheJobArgument = 500;

} // namespace

PlaylistCache::PlaylistCache(const std::wstring& name, IContentEventDispatcher* dispatcher)
    : Serializer<PlaylistDataItem>(name)
    , IContentEventProvider(dispatcher)
{
    InitializeCriticalSection(&m_phaseLock);
    InitializeCriticalSection(&m_listLock);
}

// The job must be cancelled before this, since its steps use both locks.
PlaylistCache::~PlaylistCache()
{
    DeleteCriticalSection(&m_listLock);
    DeleteCriticalSection(&m_phaseLock);
}

void PlaylistCache::setRoots(const std::vector<std::wstring>& roots)
{
    {
        CriticalSectionLock lists(m_listLock);
        m_published.clear();
    }
    // Not nested in the list lock: refresh takes the phase lock first. The roots are read on the job thread.
    CriticalSectionLock phase(m_phaseLock);
    m_roots = roots;
    m_submitted = false;
    m_phase = 0;
}

int PlaylistCache::refresh()
{
    EnterCriticalSection(&m_phaseLock);
    if (m_submitted) {
        // Not under the phase lock: a running step may be waiting for it.
        LeaveCriticalSection(&m_phaseLock);
        cancelJob(this);
        EnterCriticalSection(&m_phaseLock);
    }
    m_submitted = true;
    {
        CriticalSectionLock lists(m_listLock);
        // After setRoots the list is empty and the pass starts with the file; with playlists
        // published it starts at the search, so the older file does not replace them.
        m_phase = m_published.empty() ? 0 : 1;
    }
    // The phase lock is still held, so a step that starts at once waits in run until m_submitted
    // is settled.
    int result = submitJob(0, this, kCacheJobArgument, 0);
    if (!result) m_submitted = false;
    LeaveCriticalSection(&m_phaseLock);
    return result;
}

void PlaylistCache::getPlaylists(std::vector<RefPtr<PlaylistDataItem>>& out)
{
    CriticalSectionLock lists(m_listLock);
    out.insert(out.end(), m_published.begin(), m_published.end());
}

void PlaylistCache::load()
{
    std::uint32_t header = 0;
    // The file is read before the list lock is taken, so getPlaylists does not wait for it.
    std::vector<RefPtr<PlaylistDataItem>> items = Serializer<PlaylistDataItem>::load(&header);
    CriticalSectionLock lists(m_listLock);
    m_published.clear();
    if (header == kHeaderWord) m_published = std::move(items);
}

void PlaylistCache::save()
{
    CriticalSectionLock lists(m_listLock);
    Serializer<PlaylistDataItem>::save(kHeaderWord, m_published);
}

void PlaylistCache::searchRoots()
{
    std::vector<std::wstring> roots;
    {
        CriticalSectionLock lock(m_phaseLock);
        // Working on a copy lets the long folder walk run without the phase lock.
        roots = m_roots;
    }
    std::vector<std::wstring> paths;
    for (const std::wstring& root : roots)
        findPlaylistFiles(root, kSearchDepth, paths);
    m_found.clear();
    m_withTracks.clear();
    for (const std::wstring& path : paths) {
        std::wstring name;
        // A path that yields no display name is left out.
        if (SUCCEEDED(getDisplayName(path.c_str(), path.size(), &name)))
            m_found.push_back(getPlaylistItem(name, path, kPlaylistTypeFile));
    }
    std::sort(m_found.begin(), m_found.end(), comparePlaylistNames);
    m_cursor = 0;
}

HRESULT PlaylistCache::run(bool* stampFlag, BackgroundMgr::JobHelper*)
{
    std::int32_t phase = 0;
    {
        CriticalSectionLock lock(m_phaseLock);
        phase = m_phase;
    }
    *stampFlag = false;
    switch (phase) {
    case 0:
        load();
        sendContentEvent(kContentEventPlaylistsChanged, nullptr);
        break;
    case 1:
        searchRoots();
        break;
    case 2:
        // Returning 0 here leaves the phase at 2, so three found playlists take three counting
        // steps and a fourth to publish.
        if (m_cursor < m_found.size()) {
            const RefPtr<PlaylistDataItem>& item = m_found[m_cursor++];
            std::vector<RefPtr<AudioDataItem>> tracks;
            // The result is not looked at: a playlist counts as usable when it gave at least one
            // track.
            getTracks(item.get(), tracks);
            if (!tracks.empty()) {
                item->setTrackCount(static_cast<DWORD>(tracks.size()), true);
                m_withTracks.push_back(item);
            }
            return 0;
        }
        {
            // The lock is released before the event goes out, so listeners do not run while it is
            // held.
            CriticalSectionLock lists(m_listLock);
            m_published = m_withTracks;
        }
        sendContentEvent(kContentEventPlaylistsChanged, nullptr);
        m_withTracks.clear();
        m_found.clear();
        break;
    case 3: {
        save();
        CriticalSectionLock lock(m_phaseLock);
        m_submitted = false;
        m_phase = 0;
        *stampFlag = true;
        return kBackgroundJobFinished;
    }
    default:
        *stampFlag = true;
        return kBackgroundJobFinished;
    }
    // If setRoots runs during phase 1, m_phase is 0 and no longer matches, so the next step loads
    // the file instead of counting.
    CriticalSectionLock lock(m_phaseLock);
    // A cancel or new roots during the step put the pass back at the start; keep that.
    if (m_phase == phase) m_phase = phase + 1;
    return 0;
}

// m_published stays, so screens keep the last list; m_cursor is set back by the next searchRoots.
void PlaylistCache::cancel()
{
    CriticalSectionLock lock(m_phaseLock);
    m_submitted = false;
    m_phase = 0;
    m_found.clear();
    m_withTracks.clear();
}
