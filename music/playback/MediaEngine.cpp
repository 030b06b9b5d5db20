/*
 * Maps file extensions to players and source filters, and owns the one player that is current.
 * openFile makes a player, retires the old one, opens the file and publishes the result under the
 * lock. End notices arrive as window messages that merely set a flag; processEvents consumes the
 * flag, reads the graph's events and calls the user back. Player, callback and notice source
 * change together, so that late notices of a released player find no match.
 */
#include "music/playback/MediaEngine.h"
#include "framework/base/CriticalSectionLock.h"

#include "music/playback/ConcurrenceManagerClient.h"
#include "music/playback/GraphPlayer.h"
#include "music/playback/WmpControlHost.h"
#include "music/playback/WmpControlPlayer.h"
#include "music/playback/ZanEventWindow.h"

#include <new>
#include <platform/dshow.h>
#include <platform/window.h>
#include <vector>
#include <cwctype>

namespace {

constexpr DWORD kMaximumName = 260;

// Holds the engine's lock for a scope.
} // namespace

MediaEngine::MediaEngine()
{
    InitializeCriticalSection(&m_lock);
    // May be null; the players then work without the service.
    m_client = ConcurrenceManagerClient::instance();
}

MediaEngine::~MediaEngine()
{
    DeleteCriticalSection(&m_lock);
}

HRESULT MediaEngine::create(MediaEngine** engine)
{
    if (!engine) return E_INVALIDARG;
    auto* made = new (std::nothrow) MediaEngine();
    if (!made) return E_OUTOFMEMORY;
    // The order sets the priority: an extension found under the first key is not replaced by the
    // second.
    made->loadSourceFilters(HKEY_CLASSES_ROOT, L"Media Type\\Extensions");
    made->loadSourceFilters(HKEY_LOCAL_MACHINE, L"Software\\Tarnwick\\DirectShow\\Extensions");
    made->addExtensionAliases();
    ZanEventWindow::getInstance()->addListener(kEventsMessage, made);
    *engine = made;
    made->m_controlHost = new (std::nothrow) WmpControlHost();
    if (!made->m_controlHost) return E_OUTOFMEMORY;
    // An engine whose host is missing can still be ended: destroy() accepts a null host.
    return made->m_controlHost->start();
}

void MediaEngine::loadSourceFilters(HKEY root, const wchar_t* keyPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kMaximumName + 1] = {};
        // The call overwrites this with the length of the name found, so it is set back to the
        // full buffer for each key.
        DWORD nameLength = kMaximumName + 1;
        LONG result = RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) continue;
        // The first registration found for an extension wins.
        if (m_sourceFilters.count(name) != 0) continue;
        HKEY extension = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &extension) != ERROR_SUCCESS) continue;
        // The value holds UTF-16 text of up to 260 characters.
        BYTE bytes[(kMaximumName + 1) * 2] = {};
        DWORD type = 0;
        // Counted in bytes, not characters; the call replaces it with the size actually read.
        DWORD size = sizeof(bytes);
        LONG read = RegQueryValueExW(extension, L"Source Filter", nullptr, &type, bytes, &size);
        RegCloseKey(extension);
        if (read != ERROR_SUCCESS || type != REG_SZ) continue;
        std::wstring text = velmora::platform::registryStringFromBytes(bytes, size);
        CLSID classId {};
        if (SUCCEEDED(CLSIDFromString(text.c_str(), &classId))) m_sourceFilters.emplace(name, classId);
    }
    RegCloseKey(key);
}

void MediaEngine::addExtensionAliases()
{
    auto m4a = m_sourceFilters.find(L".m4a");
    // A filter registered for .m4b itself takes precedence over the alias.
    if (m4a != m_sourceFilters.end() && m_sourceFilters.count(L".m4b") == 0)
        m_sourceFilters.emplace(L".m4b", m4a->second);
}

bool MediaEngine::usesControlPlayer(const std::wstring& extension)
{
    return extension == L".wma" || extension == L".mp3" || extension == L".mp3d";
}

HRESULT MediaEngine::createSourceFilter(const std::wstring& extension, IBaseFilter** filter)
{
    if (!filter) return E_INVALIDARG;
    auto found = m_sourceFilters.find(extension);
    // E_NOINTERFACE means no filter is registered for the extension, E_FAIL that the registered
    // one could not be created.
    if (found == m_sourceFilters.end()) return E_NOINTERFACE;
    if (FAILED(CoCreateInstance(found->second, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(filter))))
        return E_FAIL;
    return S_OK;
}

HRESULT MediaEngine::openFile(IZanMediaNotifyCallback* callback, const std::wstring& path, MediaPlayer** player)
{
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) {
        // The player is not destroyed here: its holder releases it.
        if (m_player) m_player->pause();
        // No message is expected to carry -1, so end notices are ignored while nothing is open.
        m_noticeSource = -1;
        m_player = nullptr;
        m_callback = callback;
        if (player) *player = nullptr;
        return S_OK;
    }
    std::wstring extension = path.substr(dot);
    // The comparisons use lower case: "\Music\Song.MP3" yields ".mp3" and goes to the control
    // player.
    for (wchar_t& character : extension) character = static_cast<wchar_t>(std::towlower(character));

    MediaPlayer* made = nullptr;
    if (usesControlPlayer(extension))
        made = new (std::nothrow) WmpControlPlayer(callback, m_client);
    else
        made = new (std::nothrow) GraphPlayer(callback, m_client);
    // The new player is allocated before the old one is touched, so running out of memory leaves
    // the current track playing.
    if (!made) return E_OUTOFMEMORY;

    if (m_callback) {
        // The old user is told while its player still exists.
        m_callback->onMediaEvent(IZanMediaNotifyCallback::Replaced, 0);
        m_callback = nullptr;
    }
    if (m_player) {
        // The copy is needed: releasePlayer takes a reference and clears m_player before calling
        // destroy(), so passing m_player itself would leave it calling through a null pointer.
        MediaPlayer* old = m_player;
        releasePlayer(old);
    }

    // The old player is gone by now, so its release has reached the concurrency service before a
    // graph player asks for the audio.
    HRESULT result = openWithPlayer(made, path, extension);
    if (FAILED(result)) {
        // The failed player never became current, so this only destroys it; the engine stays
        // without a player and a callback.
        releasePlayer(made);
        return result;
    }
    CriticalSectionLock lock(m_lock);
    m_player = made;
    m_callback = callback;
    m_noticeSource = made->getKind() == MediaPlayer::GraphKind ? reinterpret_cast<LPARAM>(made) : 0;
    if (player) *player = made;
    return S_OK;
}

HRESULT MediaEngine::openWithPlayer(MediaPlayer* player, const std::wstring& path, const std::wstring& extension)
{
    if (player->getKind() == MediaPlayer::ControlKind)
        return static_cast<WmpControlPlayer*>(player)->setFile(path, m_controlHost);
    IBaseFilter* filter = nullptr;
    HRESULT result = createSourceFilter(extension, &filter);
    if (FAILED(result)) return result;
    IFileSourceFilter* source = nullptr;
    // A filter without this interface is passed on with no file loaded into it.
    if (SUCCEEDED(filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source)))) {
        result = source->Load(path.c_str(), nullptr);
        source->Release();
        if (FAILED(result)) {
            filter->Release();
            return result;
        }
    }
    // The filter's reference goes to buildGraph, which releases it on success and failure alike;
    // the early return above has to release it itself.
    return static_cast<GraphPlayer*>(player)->buildGraph(path, filter);
}

HRESULT MediaEngine::releasePlayer(MediaPlayer*& player)
{
    CriticalSectionLock lock(m_lock);
    if (!player) return S_FALSE;
    // Releasing a player that is not current leaves the current one, its callback and its notices
    // alone.
    if (player == m_player) {
        m_player = nullptr;
        m_callback = nullptr;
        m_noticeSource = -1;
    }
    player->destroy();
    player = nullptr;
    return S_OK;
}

void MediaEngine::onWindowMessage(UINT message, WPARAM, LPARAM lParam)
{
    // The graph is not read here; the flag leaves that to processEvents on the UI thread.
    if (message == kEventsMessage && lParam == m_noticeSource.load()) m_eventsPending = true;
}

HRESULT MediaEngine::processEvents()
{
    if (!m_eventsPending.exchange(false)) return S_OK;
    CriticalSectionLock lock(m_lock);
    if (!m_player) return S_OK;
    // A control player has no event queue to read: its notice alone means the end.
    bool ended = m_player->getKind() == MediaPlayer::GraphKind ? static_cast<GraphPlayer*>(m_player)->takeEndOfMedia()
                                                                : true;
    // The lock is held during the call. The same thread may enter it again, so the callback can
    // open the next file from here.
    if (ended && m_callback) m_callback->onMediaEvent(IZanMediaNotifyCallback::TrackEnded, 0);
    return S_OK;
}

HRESULT MediaEngine::destroy()
{
    // Comes first, so that no window message is dispatched to the engine while it is being taken
    // apart.
    ZanEventWindow::getInstance()->removeListener(kEventsMessage, this);
    m_eventsPending = false;
    {
        CriticalSectionLock lock(m_lock);
        if (m_player) {
            // The player's destructor reports to the concurrency client, so the client is
            // destroyed after it.
            m_player->destroy();
            m_player = nullptr;
        }
        m_callback = nullptr;
        m_noticeSource = -1;
        if (m_controlHost) m_controlHost->stop();
        delete m_controlHost;
        m_controlHost = nullptr;
    }
    if (m_client) ConcurrenceManagerClient::destroyInstance();
    // The block above has ended, so the lock is released before the destructor deletes it.
    delete this;
    return S_OK;
}
