// Fuzzes the parser of ASF header objects.
#include "ParserFuzzing.h"
#include "music/tags/ZanASFParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    parseWhole<ZanASFParser>(data, size);
    return 0;
}
