// Fuzzes the reader of PLS playlist files.
#include "PlaylistFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readPlaylistInput("pls", data, size);
    return 0;
}
