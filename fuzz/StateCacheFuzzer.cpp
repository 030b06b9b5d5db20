// Fuzzes the reading of "state_cache": the music state restores the playlist the file names and its tracks.
#include "CacheFuzzing.h"
#include "music/library/MusicState.h"
#include "music/library/PlaylistRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const CacheFuzzDevice device;
    device.write("state_cache", data, size);
    {
        MusicState state(1);
        state.getCurrentTrack();
        state.setShuffle(true);
        state.next();
        state.previous();
        // The destructor then saves an empty state; every input writes its own bytes first.
        state.setPlaylist(nullptr);
    }
    clearPlaylistRegistry();
    return 0;
}
