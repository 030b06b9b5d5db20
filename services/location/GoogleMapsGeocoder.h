// Reverse geocoding: turns positions into addresses with the map service, one GET per position, and hands the
// results to its listener. Not submitted on its own: the address job runs it on its own thread and owns it.
#pragma once

#include "framework/base/IBackgroundJob.h"
#include "framework/base/RefPtr.h"
#include "services/location/GeoPosition.h"
#include "services/location/GeocoderResult.h"
#include "services/location/IGoogleMapsGeocoderListener.h"

#include <string>
#include <vector>

class HTTPResponse;

class GoogleMapsGeocoder : public IBackgroundJob {
public:
    // The listener is not owned.
    GoogleMapsGeocoder(IGoogleMapsGeocoderListener* listener, std::vector<GeoPosition> positions);

    // One result per position, null where the request or the answer failed; returns kBackgroundJobFinished.
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
    // Tells the listener an empty vector; the geocoder's maker still owns it.
    void cancel() override;

    // The text of root, "Response", first "Placemark", first "address" when that element holds a single,
    // non-empty text; null for any other answer (not XML, other nodes).
    static RefPtr<GeocoderResult> parseResponse(HTTPResponse* response);
    // "/maps/geo?output=xml&sensor=true&q=LAT,LON".
    static std::wstring requestPath(const GeoPosition& position);

private:
    RefPtr<GeocoderResult> lookUp(const GeoPosition& position);

    std::vector<GeoPosition> m_positions;
    IGoogleMapsGeocoderListener* m_listener;
};
