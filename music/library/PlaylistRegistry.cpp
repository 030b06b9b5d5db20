#include "music/library/PlaylistRegistry.h"

#include "framework/base/CriticalSectionLock.h"
#include "music/tags/MediaPaths.h"

#include <map>
#include <memory>
#include <platform/files.h>
#include <platform/text.h>
#include <utility>

namespace {

// Keyed by the case-folded path: two paths with the same hash stay two items; the hash only orders the map.
using PlaylistKey = std::pair<DWORD, std::wstring>;

struct PlaylistRegistry {
    PlaylistRegistry() { InitializeCriticalSection(&lock); }

    CRITICAL_SECTION lock;
    std::unique_ptr<std::map<PlaylistKey, RefPtr<PlaylistDataItem>>> items;
};

// Lives for the whole program, so that items released at exit meet a working lock.
PlaylistRegistry& registry()
{
    static PlaylistRegistry* instance = new PlaylistRegistry;
    return *instance;
}

PlaylistKey keyOf(const std::wstring& path)
{
    std::wstring folded = path;
    for (wchar_t& character : folded)
        character = velmora::platform::caseFold(character);
    return { hashPathNoCase(path.c_str(), path.size(), false), std::move(folded) };
}

} // namespace

RefPtr<PlaylistDataItem> getPlaylistItem(const std::wstring& name, const std::wstring& path, std::int32_t type)
{
    PlaylistRegistry& playlists = registry();
    CriticalSectionLock lock(playlists.lock);
    if (!playlists.items) playlists.items = std::make_unique<std::map<PlaylistKey, RefPtr<PlaylistDataItem>>>();
    RefPtr<PlaylistDataItem>& item = (*playlists.items)[keyOf(path)];
    if (!item) item = new PlaylistDataItem(name, path, type);
    return item;
}

void clearPlaylistRegistry()
{
    std::unique_ptr<std::map<PlaylistKey, RefPtr<PlaylistDataItem>>> items;
    {
        PlaylistRegistry& playlists = registry();
        CriticalSectionLock lock(playlists.lock);
        items = std::move(playlists.items);
    }
    // Released outside the lock: a last release runs the item's destructor.
}

bool fileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool comparePlaylistNames(const RefPtr<PlaylistDataItem>& first, const RefPtr<PlaylistDataItem>& second)
{
    if (!first) return false;
    if (!second) return true;
    std::wstring firstName = first->getName();
    std::wstring secondName = second->getName();
    constexpr size_t kCompared = 260;
    return velmora::platform::compareIgnoringCase(
               std::wstring_view(firstName).substr(0, kCompared), std::wstring_view(secondName).substr(0, kCompared))
        < 0;
}
