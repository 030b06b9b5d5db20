// Hears the geocoder's results: one per position, in the order of the positions, null where none was found.
#pragma once

#include "framework/base/RefPtr.h"
#include "services/location/GeocoderResult.h"

#include <vector>

class IGoogleMapsGeocoderListener {
public:
    virtual void onGeocoderResults(std::vector<RefPtr<GeocoderResult>> results) = 0;

protected:
    ~IGoogleMapsGeocoderListener() = default;
};
