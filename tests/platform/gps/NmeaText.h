// NMEA sentences for tests: the body with '$' and its checksum added.
#pragma once

#include <cstdio>
#include <string>

namespace velmora::test {

inline std::string nmeaSentence(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof(tail), "*%02X", sum);
    return "$" + body + tail;
}

} // namespace velmora::test
