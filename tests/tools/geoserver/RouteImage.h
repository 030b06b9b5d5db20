// Draws a route into a PNG: the path as a line over a plain map background, a marker at each end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MapPoint {
    double latitude = 0;
    double longitude = 0;
};

struct MapMarker {
    MapPoint point;
    std::uint32_t rgb = 0;
};

struct RouteDrawing {
    int width = 480;
    int height = 488;
    std::uint32_t pathRgb = 0x0000ff;
    std::vector<MapPoint> path;
    std::vector<MapMarker> markers;
};

// The PNG file's bytes (8-bit RGBA); empty when the image could not be encoded.
std::string drawRoutePng(const RouteDrawing& drawing);
