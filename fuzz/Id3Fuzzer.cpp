// Fuzzes the parser of ID3 tags of version 2.2, 2.3 and 1.
#include "ParserFuzzing.h"
#include "music/tags/ZanID3Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    parseWhole<ZanID3Parser>(data, size);
    return 0;
}
