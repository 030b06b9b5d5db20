// Fuzzes the reader of ASX playlist files.
#include "PlaylistFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readPlaylistInput("asx", data, size);
    return 0;
}
