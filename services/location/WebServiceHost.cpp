/*
 * Builds request URLs from the host in the registry and formats coordinates for them.
 */
#include "services/location/WebServiceHost.h"

#include "framework/base/RegistryAccess.h"

#include <charconv>

std::wstring webServiceHost()
{
    wchar_t buffer[1024] {};
    // Passed in as the buffer's capacity in characters; afterwards it is used as the text's
    // length.
    DWORD size = sizeof buffer / sizeof buffer[0];
    if (regQueryString(WebServicesKey, WebServicesHostValue, buffer, &size) != 0) return {};
    std::wstring host(buffer, size);
    while (!host.empty() && host.back() == L'/')
        host.pop_back();
    return host;
}

std::wstring webServiceUrl(const std::wstring& pathAndQuery)
{
    std::wstring host = webServiceHost();
    if (host.empty()) return {};
    return host + pathAndQuery;
}

std::wstring formatCoordinate(double degrees)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, degrees, std::chars_format::fixed, 7);
    // to_chars writes no terminator, so result.ptr marks the end.
    return std::wstring(text, result.ptr);
}
