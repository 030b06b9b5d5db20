// Fuzzes the reader of WPL playlist files.
#include "PlaylistFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readPlaylistInput("wpl", data, size);
    return 0;
}
