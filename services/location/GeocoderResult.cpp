#include "services/location/GeocoderResult.h"

void GeocoderResult::serialize(std::ostream& out)
{
    writeText(out, m_address);
}

void GeocoderResult::deserialize(std::istream& in)
{
    // readText gives the empty text for a count below 1 and for a damaged or short input.
    std::wstring address = readText(in);
    if (!address.empty()) m_address = address;
}
