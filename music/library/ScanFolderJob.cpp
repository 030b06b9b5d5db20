/*
 * Works as a background job in two phases. The first run lists the folder in one go, sorts the
 * items, sends them as an event and creates a TrackCountJob for them. From then on m_countJob
 * marks the second phase, and further runs pass straight through to it until it finishes.
 */
#include "music/library/ScanFolderJob.h"

#include "music/library/PlaylistRegistry.h"

#include <algorithm>

namespace {

constexpr DWORD kStepMs = 250;

} // namespace

KivoContentMgr::ScanFolderJob::ScanFolderJob(
    const std::wstring& folder, IContentEventDispatcher* dispatcher, TickSource tickSource)
    : IContentEventProvider(dispatcher)
    , m_folder(folder)
    , m_tickSource(std::move(tickSource))
{
}

KivoContentMgr::ScanFolderJob::~ScanFolderJob()
{
    closeSearch();
}

void KivoContentMgr::ScanFolderJob::closeSearch()
{
    // The guard lets run, cancel and the destructor all call this while the handle is closed only
    // once.
    if (m_find == INVALID_HANDLE_VALUE) return;
    FindClose(m_find);
    m_find = INVALID_HANDLE_VALUE;
}

void KivoContentMgr::ScanFolderJob::addEntry()
{
    // The directory limit given to FindFirstFileExW is only a hint that a file system may ignore,
    // so plain files are filtered out here.
    if (!(m_findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    std::wstring name = m_findData.cFileName;
    m_found.push_back(getPlaylistItem(name.empty() ? L"\\" : name, m_folder + name + L"\\", kPlaylistTypeFolder));
}

HRESULT KivoContentMgr::ScanFolderJob::run(bool* stampFlag, BackgroundMgr::JobHelper* record)
{
    DWORD stepStart = m_tickSource();
    if (!m_countJob) {
        m_find = FindFirstFileExW(
            (m_folder + L"*").c_str(), FindExInfoStandard, &m_findData, FindExSearchLimitToDirectories, nullptr, 0);
        if (m_find == INVALID_HANDLE_VALUE) {
            *stampFlag = true;
            return kBackgroundJobFinished;
        }
        do {
            addEntry();
        } while (FindNextFileW(m_find, &m_findData));
        std::sort(m_found.begin(), m_found.end(), comparePlaylistNames);
        sendContentEvent(kContentEventFoldersListed, &m_found);
        closeSearch();
        m_countJob = std::make_unique<TrackCountJob>(m_found, m_tickSource);
        // A listing that took 250 ms or more has used up this step, so counting waits for the next
        // run.
        if (m_tickSource() - stepStart >= kStepMs) {
            *stampFlag = false;
            return 0;
        }
    }
    HRESULT result = m_countJob->run(stampFlag, record);
    if (result != kBackgroundJobFinished) return result;
    m_countJob.reset();
    return kBackgroundJobFinished;
}

void KivoContentMgr::ScanFolderJob::cancel()
{
    if (m_countJob) m_countJob->cancel();
    m_countJob.reset();
    closeSearch();
}
