// One recorded point of a drive, as kept in memory; "log.dat" stores it as a 32-byte record.
#pragma once

#include <cstdint>

struct TrackPoint {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    double distanceKm = 0; // from the first point of the drive up to this one
    std::int32_t time = 0; // seconds since 1970, UTC
};
