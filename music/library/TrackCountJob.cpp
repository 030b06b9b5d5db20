/*
 * Walks a list of playlist items with a cursor, one short step per run(). File playlists are
 * counted whole through getTracks, folders entry by entry through an open directory search. The
 * cursor, the search handle and the running count are members, so a folder cut off by the clock
 * resumes where it stopped.
 */
#include "music/library/TrackCountJob.h"

#include "music/library/LibraryFiles.h"

namespace {

constexpr DWORD kStepMs = 250;
constexpr DWORD kProgressIntervalMs = 1000;

} // namespace

KivoContentMgr::TrackCountJob::TrackCountJob(std::vector<RefPtr<PlaylistDataItem>> items, TickSource tickSource)
    : m_tickSource(std::move(tickSource))
    , m_lastReport(m_tickSource())
    , m_items(std::move(items))
{
}

KivoContentMgr::TrackCountJob::~TrackCountJob()
{
    closeSearch();
}

void KivoContentMgr::TrackCountJob::closeSearch()
{
    // The handle is reset after closing, so countFolder, cancel and the destructor may call this
    // in turn.
    if (m_find == INVALID_HANDLE_VALUE) return;
    FindClose(m_find);
    m_find = INVALID_HANDLE_VALUE;
}

void KivoContentMgr::TrackCountJob::countEntry(PlaylistDataItem* item)
{
    // The name is appended directly, so the item's path has to end with a separator.
    if (isPlayableTrack(item->getPath() + m_findData.cFileName, m_findData.dwFileAttributes)) ++m_count;
    DWORD now = m_tickSource();
    // Unsigned subtraction survives the tick counter's wrap: 0x10 - 0xFFFFFF00 is 0x110, or 272
    // ms.
    if (now - m_lastReport > kProgressIntervalMs && !item->isTrackCountFinal()) {
        item->setTrackCount(m_count, false);
        m_lastReport = now;
    }
}

bool KivoContentMgr::TrackCountJob::countFolder(PlaylistDataItem* item, DWORD stepStart)
{
    // The time is checked after every entry, so that a folder of thousands of files is counted over several
    // steps; the open search and the running count carry over to the next step.
    for (;;) {
        if (m_find == INVALID_HANDLE_VALUE) {
            m_find = FindFirstFileW((item->getPath() + L"*.*").c_str(), &m_findData);
            // A folder that cannot be searched ends with a final count of 0.
            if (m_find == INVALID_HANDLE_VALUE) break;
        } else if (!FindNextFileW(m_find, &m_findData)) {
            break;
        }
        countEntry(item);
        if (m_tickSource() - stepStart >= kStepMs) return false;
    }
    closeSearch();
    item->setTrackCount(m_count, true);
    // Cleared so that the next folder starts from zero.
    m_count = 0;
    ++m_cursor;
    return true;
}

HRESULT KivoContentMgr::TrackCountJob::run(bool* stampFlag, BackgroundMgr::JobHelper*)
{
    DWORD stepStart = m_tickSource();
    for (;;) {
        if (m_cursor >= m_items.size()) {
            m_items.clear();
            m_cursor = 0;
            *stampFlag = true;
            return kBackgroundJobFinished;
        }
        PlaylistDataItem* item = m_items[m_cursor].get();
        // A null entry takes the last branch and is skipped.
        std::int32_t type = item ? item->getType() : kPlaylistTypeNotSet;
        if (type == kPlaylistTypeFile) {
            std::vector<RefPtr<AudioDataItem>> tracks;
            getTracks(item, tracks);
            item->setTrackCount(static_cast<DWORD>(tracks.size()), true);
            ++m_cursor;
        } else if (type == kPlaylistTypeFolder || type == kPlaylistTypeFolderRoot) {
            // A folder ends the step, whether it was finished or the time ran out.
            countFolder(item, stepStart);
            *stampFlag = false;
            return 0;
        } else {
            ++m_cursor;
        }
        if (m_tickSource() - stepStart >= kStepMs) {
            *stampFlag = false;
            return 0;
        }
    }
}

void KivoContentMgr::TrackCountJob::cancel()
{
    closeSearch();
    // Earlier items already have final counts; the one at the cursor may hold a partial one.
    if (m_cursor < m_items.size() && m_items[m_cursor]) m_items[m_cursor]->resetTrackCount();
    m_items.clear();
    m_cursor = 0;
    m_count = 0;
}
