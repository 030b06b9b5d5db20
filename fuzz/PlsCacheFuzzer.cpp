// Fuzzes the reading of "pls_cache": the published playlists of the file.
#include "CacheFuzzing.h"
#include "music/library/PlaylistCache.h"
#include "music/library/PlaylistRegistry.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CacheFuzzDevice device;
    device.write("pls_cache", data, size);
    PlaylistCache cache(L"pls_cache", nullptr);
    cache.load();
    std::vector<RefPtr<PlaylistDataItem>> playlists;
    cache.getPlaylists(playlists);
    for (const RefPtr<PlaylistDataItem>& item : playlists) {
        // Name and path together may hold at most 65536 characters; a longer pair aborts, which
        // the fuzzer reports as a crash.
        if (item->getName().size() + item->getPath().size() > 2 * 32 * 1024) std::abort();
    }
    // The registry outlasts this call, so it is emptied to keep these playlists out of the next
    // input.
    clearPlaylistRegistry();
    return 0;
}
