/*
 * Splits a URL at its separators and checks the port. parse works on local values and assigns the
 * fields only once nothing can be refused any more, so a rejected text leaves the earlier contents
 * in place.
 */
#include "framework/base/Url.h"

#include "framework/base/TextHelpers.h"

namespace {

constexpr std::int32_t HighestPort = 65535;

bool readPort(const std::wstring& text, std::int32_t& port)
{
    // Five digits keep value at 99999 or less, so it cannot overflow before the range check. Empty
    // text is refused, which makes a host ending in ':' fail.
    if (text.empty() || text.size() > 5) return false;
    std::int32_t value = 0;
    for (wchar_t character : text) {
        if (character < L'0' || character > L'9') return false;
        value = value * 10 + (character - L'0');
    }
    if (value > HighestPort) return false;
    port = value;
    return true;
}

}  // namespace

bool Url::parse(const std::wstring& text)
{
    std::size_t colon = text.find(L':');
    if (colon == std::wstring::npos) return false;
    std::size_t hostStart = colon + 1;
    if (text.compare(hostStart, 2, L"//") == 0) hostStart += 2;
    std::size_t slash = text.find(L'/', hostStart);
    std::wstring host = text.substr(hostStart, slash == std::wstring::npos ? std::wstring::npos : slash - hostStart);
    std::int32_t port = -1;
    std::size_t portColon = host.find(L':');
    if (portColon != std::wstring::npos) {
        if (!readPort(host.substr(portColon + 1), port)) return false;
        // Cuts the ':' and the digits off: "a:80" leaves the host "a" with port 80.
        host.erase(portColon);
    }
    m_text = text;
    m_scheme = toLowerCopy(text.substr(0, colon));
    m_host = std::move(host);
    m_path = slash == std::wstring::npos ? std::wstring() : text.substr(slash);
    m_port = port;
    return true;
}
