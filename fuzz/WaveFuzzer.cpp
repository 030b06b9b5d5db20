// Fuzzes the parser of RIFF WAVE chunks.
#include "ParserFuzzing.h"
#include "music/tags/ZanWaveParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    parseWhole<ZanWaveParser>(data, size);
    return 0;
}
