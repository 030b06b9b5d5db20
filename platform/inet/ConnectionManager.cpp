// The connection manager's calls: reachability is judged when a URL is mapped, and a connection request to the
// network found has its final state at once.
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "inet/ConnectionRequest.h"
#include "inet/CurlGlobal.h"
#include "kernel/FileDescriptor.h"
#include "platform/connmgr.h"
#include "platform/kernel.h"
#include "platform/utf.h"

using velmora::platform::ConnectionRequest;
using velmora::platform::FileDescriptor;
using velmora::platform::HandleTable;

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

std::string urlPart(CURLU* url, CURLUPart part, unsigned int flags)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return {};
    std::string copy(text);
    curl_free(text);
    return copy;
}

// The server and port of a URL; false when it names none.
bool serverOf(LPCWSTR text, std::string& host, std::string& port)
{
    velmora::platform::ensureCurlInitialised();
    UrlHandle url(curl_url(), &curl_url_cleanup);
    if (!url) return false;
    std::string utf8 = velmora::platform::toUtf8(text);
    if (curl_url_set(url.get(), CURLUPART_URL, utf8.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return false;
    host = urlPart(url.get(), CURLUPART_HOST, 0);
    port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (host.size() >= 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    if (port.empty()) port = "80";
    return !host.empty();
}

// Connecting a datagram socket sends nothing: the kernel only looks for a route, and a server on this machine
// has one too.
bool reachable(const std::string& host, const std::string& port)
{
    // "localhost" names this machine whether or not the resolver has a hosts file for it (as libcurl treats it).
    std::string lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "localhost" || lower.ends_with(".localhost")) return true;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    AddressList addresses(found, &freeaddrinfo);
    for (const addrinfo* address = addresses.get(); address; address = address->ai_next) {
        FileDescriptor socket(::socket(address->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (socket.valid() && ::connect(socket.get(), address->ai_addr, address->ai_addrlen) == 0) return true;
    }
    return false;
}

DWORD statusFor(const CONNMGR_CONNECTIONINFO& info)
{
    // Without a destination the request is for the Internet.
    bool internet = !(info.dwParams & CONNMGR_PARAM_GUIDDESTNET) || info.guidDestNet == IID_DestNetInternet;
    return internet ? CONNMGR_STATUS_CONNECTED : CONNMGR_STATUS_NOPATHTODESTINATION;
}

}  // namespace

HANDLE ConnMgrApiReadyEvent()
{
    return CreateEventW(nullptr, TRUE, TRUE, nullptr);
}

HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index)
{
    if (url == nullptr || network == nullptr) return E_INVALIDARG;
    *network = GUID_NULL;
    if (index && *index != 0) return E_FAIL;
    std::string host;
    std::string port;
    if (!serverOf(url, host, port) || !reachable(host, port)) return E_FAIL;
    *network = IID_DestNetInternet;
    if (index) *index = 1;
    return S_OK;
}

HRESULT ConnMgrEstablishConnection(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection)
{
    if (info == nullptr || connection == nullptr || info->cbSize != sizeof(CONNMGR_CONNECTIONINFO)) {
        return E_INVALIDARG;
    }
    *connection = HandleTable::insert(std::make_shared<ConnectionRequest>(statusFor(*info)));
    return S_OK;
}

HRESULT ConnMgrEstablishConnectionSync(
    const CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeout, DWORD* status)
{
    if (HRESULT result = ConnMgrEstablishConnection(info, connection); FAILED(result)) return result;
    DWORD state = statusFor(*info);
    if (status) *status = state;
    return state == CONNMGR_STATUS_CONNECTED ? S_OK : E_FAIL;
}

HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status)
{
    if (status == nullptr) return E_INVALIDARG;
    std::shared_ptr<ConnectionRequest> request = HandleTable::lookupAs<ConnectionRequest>(connection);
    if (!request) return E_HANDLE;
    *status = request->status();
    return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache)
{
    if (!HandleTable::lookupAs<ConnectionRequest>(connection)) return E_HANDLE;
    HandleTable::remove(connection);
    return S_OK;
}
