// Fuzzes the reader of M3U playlist files.
#include "PlaylistFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readPlaylistInput("m3u", data, size);
    return 0;
}
