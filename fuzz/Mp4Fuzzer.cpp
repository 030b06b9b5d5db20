// Fuzzes the parser of MP4 atom trees.
#include "ParserFuzzing.h"
#include "music/tags/ZanMp4Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    parseWhole<ZanMp4Parser>(data, size);
    return 0;
}
