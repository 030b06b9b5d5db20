// The places the test map service knows: a position, a radius and the address it answers with.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Place {
    double latitude = 0;
    double longitude = 0;
    double radiusKm = 1.0;
    std::string address;
};

class PlaceTable {
public:
    // A few places, among them the start and end of the project's demo drive.
    static PlaceTable builtIn();
    // Lines "LATITUDE LONGITUDE RADIUS_KM ADDRESS..."; blank lines and lines starting with '#' are skipped.
    // None, with the reason in error, when the file cannot be read or a line does not parse.
    static std::optional<PlaceTable> load(const std::string& path, std::string& error);

    void add(Place place) { m_places.push_back(std::move(place)); }
    // The nearest place whose radius covers the position.
    const Place* find(double latitude, double longitude) const;

private:
    std::vector<Place> m_places;
};
