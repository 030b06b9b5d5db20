// Fuzzes the NMEA parser: the bytes are a log, read line by line as a replay reads it.
#include "gps/NmeaParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view log(reinterpret_cast<const char*>(data), size);
    velmora::platform::NmeaParser parser;
    while (!log.empty()) {
        size_t end = log.find('\n');
        parser.addLine(log.substr(0, end));
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 1);
    }
    parser.finish();
    return 0;
}
