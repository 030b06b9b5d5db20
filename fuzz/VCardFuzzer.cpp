// Fuzzes the vCard reader of the contacts store: any bytes as one address-book file.
#include "pim/VCardParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    velmora::platform::VCardParser::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
