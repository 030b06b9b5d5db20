/*
 * Works out the folders to search, owns the playlist cache, the music state and up to two
 * background jobs, and acts as the dispatcher for their events. init builds the roots, hooks up
 * drive messages and starts the cache; until it runs there are no folder roots to browse.
 * startScan stops the previous jobs before it submits new ones, so one folder at a time is being
 * listed and counted. The destructor takes all this down in a fixed order.
 */
#include "music/library/KivoContentMgr.h"

#include "framework/base/BackgroundMgrRegistry.h"
#include "framework/base/TextHelpers.h"
#include "music/library/LibraryFolders.h"
#include "music/library/PlaylistRegistry.h"
#include "music/library/ScanFolderJob.h"
#include "music/library/TrackCountJob.h"
#include "music/playback/ZanEventWindow.h"
#include "services/device/KivoSettings.h"

#include <algorithm>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/shellnotify.h>
#include <platform/text.h>

namespace {

constexpr std::int32_t kScanJobArgument = 250;

// The text between the last two '\' of a folder path ending in '\'; "\" when that is empty.
std::wstring lastFolderName(const std::wstring& folder)
{
    // "\Storage Card\Music\" loses its last '\' and gives "Music"; "\" becomes empty and falls
    // back to "\".
    std::wstring_view path(folder);
    if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
    size_t separator = path.rfind(L'\\');
    std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
    return name.empty() ? std::wstring(L"\\") : std::wstring(name);
}

bool isDirectory(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// The provider base gets this before the dispatcher base is constructed, which works because it
// just stores the pointer.
KivoContentMgr::KivoContentMgr(TickSource tickSource)
    : IContentEventProvider(this)
    , m_tickSource(tickSource ? std::move(tickSource) : TickSource(GetTickCount))
    , m_playlistCache(std::make_unique<PlaylistCache>(L"pls_cache", this))
    , m_musicState(std::make_unique<MusicState>())
{
}

// The jobs are cancelled before the objects they use go, and the music state saves itself while
// the playlist registry is still filled.
KivoContentMgr::~KivoContentMgr()
{
    if (m_notifiedWindow) {
        ZanEventWindow::getInstance()->removeListener(kDriveChangeMessage, this);
        SHChangeNotifyDeregister(m_notifiedWindow);
    }
    // Jobs still queued (the job managers may outlive the manager) must never run on freed objects.
    stopScan();
    cancelJob(m_playlistCache.get());
    m_musicState.reset();
    m_playlistCache.reset();
    clearPlaylistRegistry();
}

std::vector<std::wstring> KivoContentMgr::buildPlaylistRoots() const
{
    // A folder that does not exist can stay in the list, since findPlaylistFiles adds nothing for
    // one it cannot open.
    std::vector<std::wstring> roots { getMyMusicFolder(), getMusicFolder(), getPlaylistsFolder() };
    std::wstring card = getStorageCardFolder();
    if (!card.empty()) roots.push_back(card);
    return roots;
}

void KivoContentMgr::buildFolderRoots()
{
    m_folderRoots.clear();
    std::wstring card = getStorageCardFolder();
    if (!card.empty()) m_folderRoots.push_back(card + L"\\");
    KivoSettings* settings = KivoSettings::instance();
    if (!settings) return;
    // A setting "Music/Rock" naming an existing folder becomes "\Music\Rock\"; the duplicate test
    // ignores case and comes last, when both sides have the same form.
    for (const std::wstring& setting : settings->getFolderRoots()) {
        std::wstring folder = trimWhitespace(setting);
        if (folder.empty()) continue;
        std::replace(folder.begin(), folder.end(), L'/', L'\\');
        if (!isDirectory(folder)) continue;
        if (folder.back() != L'\\') folder.push_back(L'\\');
        if (folder.front() != L'\\') folder.insert(folder.begin(), L'\\');
        bool known = std::any_of(m_folderRoots.begin(), m_folderRoots.end(),
            [&](const std::wstring& root) { return _wcsicmp(root.c_str(), folder.c_str()) == 0; });
        if (!known) m_folderRoots.push_back(folder);
    }
}

void KivoContentMgr::registerForDriveChanges()
{
    HWND window = ZanEventWindow::getInstance()->getWindow();
    if (!window) return;
    SHCHANGENOTIFYENTRY entry { static_cast<DWORD>(kDriveChangeEvents), nullptr, TRUE };
    if (!SHChangeNotifyRegister(window, &entry)) return;
    // Set after the shell accepted the registration, so the destructor undoes just what was done.
    m_notifiedWindow = window;
    ZanEventWindow::getInstance()->addListener(kDriveChangeMessage, this);
}

void KivoContentMgr::init()
{
    std::vector<std::wstring> playlistRoots = buildPlaylistRoots();
    buildFolderRoots();
    registerForDriveChanges();
    // The roots must be set before refresh, because setRoots also resets the pass.
    m_playlistCache->setRoots(playlistRoots);
    m_playlistCache->refresh();
}

void KivoContentMgr::getPlaylists(std::vector<RefPtr<PlaylistDataItem>>& out)
{
    stopScan();
    // The cache appends to the list, so old rows have to go first.
    out.clear();
    m_playlistCache->getPlaylists(out);
}

std::vector<RefPtr<PlaylistDataItem>>& KivoContentMgr::startScan(
    std::vector<RefPtr<PlaylistDataItem>>& out, PlaylistDataItem* folder)
{
    stopScan();
    out.clear();
    if (!folder) return out;
    if (folder->getType() == kPlaylistTypeFolderRoot) {
        // Sorting a copy leaves the order of m_folderRoots unchanged.
        std::vector<std::wstring> roots = m_folderRoots;
        std::sort(roots.begin(), roots.end());
        for (const std::wstring& root : roots)
            out.push_back(getPlaylistItem(lastFolderName(root), root, kPlaylistTypeFolder));
    } else {
        auto scan = std::make_unique<ScanFolderJob>(folder->getPath(), this, m_tickSource);
        // A rejected job stays with the local pointer and is deleted at the end of the block.
        if (submitJob(0, scan.get(), kScanJobArgument, 0)) m_scanJob = std::move(scan);
    }
    // The folder itself is counted along with its rows; for an ordinary folder the rows are not
    // known yet, so it is the one item here.
    std::vector<RefPtr<PlaylistDataItem>> counted = out;
    counted.push_back(folder);
    auto count = std::make_unique<TrackCountJob>(std::move(counted), m_tickSource);
    if (submitJob(0, count.get(), kScanJobArgument, 0)) m_countJob = std::move(count);
    return out;
}

void KivoContentMgr::stopScan()
{
    if (m_scanJob) {
        // submitJob was given a raw pointer, so the job must be cancelled before it is deleted.
        cancelJob(m_scanJob.get());
        m_scanJob.reset();
    }
    if (m_countJob) {
        cancelJob(m_countJob.get());
        m_countJob.reset();
    }
}

void KivoContentMgr::onWindowMessage(UINT message, WPARAM, LPARAM)
{
    if (message != kDriveChangeMessage) return;
    // Arrival and removal are handled alike: the search runs again either way.
    m_playlistCache->refresh();
    dispatch(kContentEventStorageCardChanged, nullptr);
}
