// Fuzzes the MPEG audio frame reader: every frame header of the input, then the sampling parse of the whole file.
#include "ParserFuzzing.h"
#include "music/tags/ZanMp3Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZanMp3Parser frames(data, size);
    frames.scanFrames(data, size);
    parseWhole<ZanMp3Parser>(data, size);
    return 0;
}
