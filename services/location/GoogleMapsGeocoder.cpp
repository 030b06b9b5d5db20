/*
 * Turns each position into an address, one blocking request after another, and hands the whole
 * list to the listener in a single call. A failure at any step of a lookup ends as a null result,
 * so one bad answer does not stop the positions after it.
 */
#include "services/location/GoogleMapsGeocoder.h"

#include "framework/base/HTTPConnection.h"
#include "framework/base/HTTPResponse.h"
#include "framework/base/ZXMLNode.h"
#include "services/location/WebServiceHost.h"

#include <memory>

GoogleMapsGeocoder::GoogleMapsGeocoder(IGoogleMapsGeocoderListener* listener, std::vector<GeoPosition> positions)
    : m_positions(std::move(positions))
    , m_listener(listener)
{
}

std::wstring GoogleMapsGeocoder::requestPath(const GeoPosition& position)
{
    return L"/maps/geo?output=xml&sensor=true&q=" + formatCoordinate(position.latitude) + L","
        + formatCoordinate(position.longitude);
}

HRESULT GoogleMapsGeocoder::run(bool*, BackgroundMgr::JobHelper*)
{
    std::vector<RefPtr<GeocoderResult>> results;
    results.reserve(m_positions.size());
    for (const GeoPosition& position : m_positions)
        results.push_back(lookUp(position));
    if (m_listener != nullptr) m_listener->onGeocoderResults(results);
    return kBackgroundJobFinished;
}

void GoogleMapsGeocoder::cancel()
{
    if (m_listener != nullptr) m_listener->onGeocoderResults({});
}

RefPtr<GeocoderResult> GoogleMapsGeocoder::lookUp(const GeoPosition& position)
{
    std::wstring url = webServiceUrl(requestPath(position));
    if (url.empty()) return {};
    HTTPConnection connection;
    if (!connection.open(url, 0)) return {};
    std::unique_ptr<HTTPResponse> response(connection.send());
    // The body is parsed only after this, from the response object, which the unique_ptr frees on
    // every return path.
    connection.Close();
    if (!response || response->getStatusCode() != 200) return {};
    return parseResponse(response.get());
}

RefPtr<GeocoderResult> GoogleMapsGeocoder::parseResponse(HTTPResponse* response)
{
    if (response == nullptr) return {};
    std::unique_ptr<ZXMLNode> root;
    if (FAILED(parseXmlText(response->getBodyText(), root)) || !root) return {};
    ZXMLNode* node = root->findChild(L"Response");
    // Each level is searched only when the one above was found, so a missing element leaves node
    // null for the check below.
    if (node != nullptr) node = node->findChild(L"Placemark");
    if (node != nullptr) node = node->findChild(L"address");
    std::wstring address;
    if (node == nullptr || FAILED(node->getSingleChildText(address)) || address.empty()) return {};
    return RefPtr<GeocoderResult>(new GeocoderResult(address));
}
