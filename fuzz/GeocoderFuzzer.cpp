// Fuzzes the reading of the map service's geocoding answer: the bytes are the body of a status-200 answer.
#include "framework/base/HTTPResponse.h"
#include "services/location/GoogleMapsGeocoder.h"

#include <cstddef>
#include <cstdint>
#include <platform/com.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The job thread that reads answers has COM, which the XML document needs.
    static const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    (void)com;
    HTTPResponse response;
    response.setStatusCode(200);
    response.setBody(std::vector<BYTE>(data, data + size));
    RefPtr<GeocoderResult> result = GoogleMapsGeocoder::parseResponse(&response);
    return 0;
}
