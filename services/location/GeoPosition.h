// A position on the earth in degrees.
#pragma once

struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
};
