// Reading the two requests of the map service: reverse geocoding ("/maps/geo?...&q=LAT,LON") and the route
// image ("/staticmap?size=WxH&...&path=rgb:0xRRGGBB|LAT,LON|...&markers=LAT,LON,COLOUR|...").
#pragma once

#include "RouteImage.h"

#include <map>
#include <optional>
#include <string>

struct Target {
    std::string path;
    // Values percent-decoded ('+' is a blank).
    std::map<std::string, std::string> query;
};

Target parseTarget(const std::string& target);
// "LAT,LON" with both in range.
std::optional<MapPoint> parsePoint(const std::string& text);
// None when the size, path or markers do not read, or the image would be larger than 2048 pixels a side.
std::optional<RouteDrawing> parseRouteQuery(const std::map<std::string, std::string>& query);
// The text with &, <, > and quotes escaped for XML.
std::string xmlEscape(const std::string& text);
