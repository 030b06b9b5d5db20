/*
 * Builds a list of places, from fixed entries or from a text file, and finds the one that covers a
 * given position. Loading is all or nothing: the first bad line discards the table built so far. A
 * lookup walks the whole list and compares great-circle distances, so the order of entries matters
 * only for exact ties.
 */
#include "PlaceTable.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

double distanceKm(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double radians = 3.14159265358979323846 / 180.0;
    double dLatitude = (latitude2 - latitude1) * radians;
    double dLongitude = (longitude2 - longitude1) * radians;
    double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2)
        + std::cos(latitude1 * radians) * std::cos(latitude2 * radians) * std::sin(dLongitude / 2)
            * std::sin(dLongitude / 2);
    // The haversine formula times the earth's mean diameter in kilometres: one degree of latitude
    // gives about 111.2. Rounding can lift a just above 1 for opposite points, where asin would
    // return NaN without the clamp.
    return 12742.0 * std::asin(std::sqrt(std::min(1.0, a)));
}

} // namespace

PlaceTable PlaceTable::builtIn()
{
    PlaceTable table;
    table.add({ 48.1173, 11.5167, 2.0, "Leopoldstrasse 12, 80802 Munich, Germany" });
    table.add({ -48.1233, -11.5233, 2.0, "South Atlantic Ocean" });
    table.add({ 59.3293, 18.0686, 1.0, "Drottninggatan 1, 111 51 Stockholm, Sweden" });
    table.add({ 59.3326, 18.0649, 1.0, "Kungsgatan 30, 111 35 Stockholm, Sweden" });
    table.add({ 51.5074, -0.1278, 1.0, "Trafalgar Square, London WC2N 5DN, UK" });
    table.add({ 40.7128, -74.0060, 1.0, "City Hall Park, New York, NY 10007, USA" });
    return table;
}

std::optional<PlaceTable> PlaceTable::load(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    PlaceTable table;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        Place place;
        if (fields >> place.latitude >> place.longitude >> place.radiusKm)
            std::getline(fields >> std::ws, place.address);
        // A number that fails to parse leaves the address empty, so the first test catches that as
        // well as a missing address.
        if (place.address.empty() || std::fabs(place.latitude) > 90 || std::fabs(place.longitude) > 180
            || !(place.radiusKm > 0)) {
            error = path + ":" + std::to_string(number) + ": expected LATITUDE LONGITUDE RADIUS_KM ADDRESS";
            return std::nullopt;
        }
        table.add(std::move(place));
    }
    return table;
}

const Place* PlaceTable::find(double latitude, double longitude) const
{
    const Place* nearest = nullptr;
    double nearestKm = 0;
    for (const Place& place : m_places) {
        double km = distanceKm(latitude, longitude, place.latitude, place.longitude);
        if (km <= place.radiusKm && (nearest == nullptr || km < nearestKm)) {
            nearest = &place;
            nearestKm = km;
        }
    }
    // Points into m_places, so a later add can leave it dangling.
    return nearest;
}
