// One input of a fuzz target: the parser reads the bytes as a whole file.
#pragma once

#include "music/tags/MediaTagInfo.h"

#include <cstddef>
#include <cstdint>

template <class Parser> void parseWhole(const std::uint8_t* data, std::size_t size)
{
    Parser parser(data, size);
    MediaTagInfo tags {};
    parser.parse(&tags);
}
