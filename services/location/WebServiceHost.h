// Where the map service is: a device setting, HKEY_LOCAL_MACHINE "\Software\Velmora\WebServices" "Host", an
// http or https URL without path ("http://127.0.0.1:8080"), set with `velmora-device web host URL`.
#pragma once

#include <string>

inline constexpr const wchar_t* WebServicesKey = L"\\Software\\Velmora\\WebServices\\";
inline constexpr const wchar_t* WebServicesHostValue = L"Host";

// The host, without a trailing slash; empty when none is set, which makes every lookup fail.
std::wstring webServiceHost();
// The request URL for a path with its query ("/maps/geo?..."); empty without a host.
std::wstring webServiceUrl(const std::wstring& pathAndQuery);
// Fixed notation with 7 digits after the point ('.' whatever the locale), a minus sign for south and west.
std::wstring formatCoordinate(double degrees);
