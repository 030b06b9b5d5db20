// The limits that the GPS and the track loggers apply, copied into each of them.
#pragma once

#include <cstdint>

struct GPSConfig {
    float maxHdop = 0; // a fix with a larger horizontal dilution of precision is not used
    double deadzoneKm = 0;
    std::int32_t startSpeedKmh = 0;
    std::int32_t startTimeoutMs = 0;
    std::int32_t stopSpeedKmh = 0;
    std::int32_t stopTimeoutMs = 0;
    std::int32_t useMiles = 0; // 1: speeds and distances in miles per hour and miles
};
