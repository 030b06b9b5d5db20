/*
 * Fetches a URL by GET through WinINet. open parses the URL, asks for a data connection and builds
 * the session, connection and request handles. send issues the request, follows redirects by
 * closing and opening again, and passes the final answer to readResponse, which collects headers
 * and body before it closes the handles. The handles and m_requestOpen carry the state between the
 * calls, so without a successful open send returns only an empty response.
 */
#include "framework/base/HTTPConnection.h"

#include <platform/connmgr.h>
#include <platform/kernel.h>

#include <algorithm>
#include <memory>

#include "framework/base/NetworkStatus.h"
#include "framework/base/TextHelpers.h"
#include "framework/base/Url.h"

namespace {

constexpr const wchar_t* AgentName = L"WinInetGet/0.1";
// Automatic redirects are off so that send sees the redirect answers itself and can count them.
constexpr DWORD RequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT
    | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP
    | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS | INTERNET_FLAG_NO_UI;
constexpr DWORD StatusPollInterval = 200;
constexpr DWORD StatusWaitLimit = 30000;
constexpr int AddressChecks = 5;
constexpr DWORD AddressCheckInterval = 200;
constexpr DWORD UnknownLengthReadSize = 1000;
// Enough for a three-digit status code with its terminator, 8 bytes in UTF-16. Longer headers make
// queryHeader ask again with the size it was told.
constexpr DWORD FirstHeaderBufferBytes = 10;
constexpr int HeaderQueryAttempts = 4;

bool isWaitingStatus(DWORD status)
{
    switch (status) {
    case CONNMGR_STATUS_WAITINGFORPATH:
    case CONNMGR_STATUS_WAITINGFORPHONE:
    case CONNMGR_STATUS_EXCLUSIVECONFLICT:
    case CONNMGR_STATUS_WAITINGCONNECTION:
    case CONNMGR_STATUS_WAITINGFORRESOURCE:
    case CONNMGR_STATUS_WAITINGFORNETWORK:
    case CONNMGR_STATUS_WAITINGDISCONNECTION:
    case CONNMGR_STATUS_WAITINGCONNECTIONABORT: return true;
    // Any state not listed counts as final, a failed connection included.
    default: return false;
    }
}

// True when the connection manager reached a final state within the limit.
bool waitForFinalStatus(HANDLE connection)
{
    // At most 30000 / 200 = 150 polls. Only the sleeps are counted, not the time the status calls
    // take.
    for (DWORD waited = 0; waited < StatusWaitLimit; waited += StatusPollInterval) {
        DWORD status = 0;
        if (FAILED(ConnMgrConnectionStatus(connection, &status))) return false;
        if (!isWaitingStatus(status)) return true;
        Sleep(StatusPollInterval);
    }
    return false;
}

void waitForAddress()
{
    // Waits at most 5 times 200 ms, one second in all, and reports nothing, since the request is
    // tried either way.
    for (int check = 0; check < AddressChecks; ++check) {
        if (!NetworkStatus::isOffline()) return;
        Sleep(AddressCheckInterval);
    }
}

// Asks for the data connection the URL needs and waits until it is settled. The request is tried whatever the
// outcome; the returned connection request (may be null) is released once the request is open.
HANDLE prepareDataConnection(const std::wstring& url)
{
    GUID network = GUID_NULL;
    ConnMgrMapURL(url.c_str(), &network, nullptr);
    if (HANDLE ready = ConnMgrApiReadyEvent()) {
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    CONNMGR_CONNECTIONINFO info {};
    info.cbSize = sizeof info;
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = CONNMGR_FLAG_PROXY_HTTP;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.bExclusive = FALSE;
    info.guidDestNet = network;
    HANDLE connection = nullptr;
    if (FAILED(ConnMgrEstablishConnection(&info, &connection))) return nullptr;
    if (waitForFinalStatus(connection)) waitForAddress();
    // Returned even when the wait ran out, so that open can release it.
    return connection;
}

bool isRedirect(std::int32_t statusCode)
{
    return statusCode == 301 || statusCode == 302 || statusCode == 307;
}

// Header lines "name: value" after the status line; the first of equal names counts.
void addRawHeaders(HTTPResponse& response, const std::wstring& raw)
{
    // The search begins at the first line break, which skips the status line.
    std::size_t lineStart = raw.find(L"\r\n");
    while (lineStart != std::wstring::npos) {
        lineStart += 2;
        std::size_t lineEnd = raw.find(L"\r\n", lineStart);
        std::size_t lineLength = lineEnd == std::wstring::npos ? std::wstring::npos : lineEnd - lineStart;
        std::wstring line = raw.substr(lineStart, lineLength);
        // Advanced before the continue below; otherwise a line without a colon would be parsed
        // again for ever. After the last line this is npos and ends the loop.
        lineStart = lineEnd;
        std::size_t colon = line.find(L':');
        if (colon == std::wstring::npos) continue;
        std::wstring name = trimWhitespace(line.substr(0, colon));
        if (!name.empty()) response.addHeader(name, trimWhitespace(line.substr(colon + 1)));
    }
}

}  // namespace

HTTPConnection::HTTPConnection() = default;

HTTPConnection::~HTTPConnection()
{
    Close();
}

bool HTTPConnection::open(std::wstring url, std::int32_t kind)
{
    // Lets one object be opened again, as send does for redirects, without leaking the earlier
    // handles.
    Close();
    m_url = std::move(url);
    m_kind = kind;
    Url parsed;
    if (!parsed.parse(m_url)) return false;
    bool secure = parsed.getScheme() == L"https";
    if (!secure && parsed.getScheme() != L"http") return false;

    HANDLE dataConnection = prepareDataConnection(m_url);
    m_session = InternetOpenW(AgentName, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    INTERNET_PORT defaultPort = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    auto port = static_cast<INTERNET_PORT>(parsed.getPort() > 0 ? parsed.getPort() : defaultPort);
    if (m_session) {
        m_connection = InternetConnectW(
            m_session, parsed.getHost().c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    }
    // Each handle is made only from the one before it, so a failure leaves the later ones null and
    // m_requestOpen false. Close frees those that were made.
    if (m_connection) {
        DWORD flags = RequestFlags | (secure ? INTERNET_FLAG_SECURE : 0);
        const wchar_t* path = parsed.getPath().c_str();
        m_request = HttpOpenRequestW(m_connection, L"GET", path, nullptr, nullptr, nullptr, flags, 0);
    }
    if (dataConnection) ConnMgrReleaseConnection(dataConnection, 0);
    m_requestOpen = m_request != nullptr;
    return m_requestOpen;
}

HTTPResponse* HTTPConnection::send()
{
    for (int redirects = 0;; ++redirects) {
        if (!m_requestOpen) return new HTTPResponse();
        if (!sendRequest()) {
            Close();
            return new HTTPResponse();
        }
        std::int64_t statusCode = queryNumber(HTTP_QUERY_STATUS_CODE);
        if (statusCode < 0 || statusCode > 999) {
            Close();
            return new HTTPResponse();
        }
        auto status = static_cast<std::int32_t>(statusCode);
        // With a maximum of 8 up to nine requests are sent, and the ninth answer is returned even
        // if it is a redirect.
        if (!isRedirect(status) || redirects == MaximumRedirects) return readResponse(status);
        // The header must be read before Close frees the request, and the target resolved before
        // open replaces m_url.
        std::wstring location = queryHeader(HTTP_QUERY_LOCATION);
        std::wstring target = resolveLocation(location);
        Close();
        if (!open(target, m_kind)) {
            auto* response = new HTTPResponse();
            response->addHeader(L"Location", location);
            return response;
        }
    }
}

void HTTPConnection::Close()
{
    // Goes from the request up to the session, so a handle is closed before the one it was made
    // from. Nulling each makes a repeated Close harmless.
    for (HINTERNET* handle : { &m_request, &m_connection, &m_session }) {
        if (*handle) InternetCloseHandle(*handle);
        *handle = nullptr;
    }
    m_requestOpen = false;
}

bool HTTPConnection::sendRequest()
{
    INTERNET_BUFFERSW buffers {};
    buffers.dwStructSize = sizeof buffers;
    // The extended send needs HttpEndRequestW to complete the request; only then can the status
    // and headers be queried.
    return HttpSendRequestExW(m_request, &buffers, nullptr, 0, 0) && HttpEndRequestW(m_request, nullptr, 0, 0);
}

std::wstring HTTPConnection::queryHeader(DWORD infoLevel)
{
    DWORD capacity = FirstHeaderBufferBytes;
    for (int attempt = 0; attempt < HeaderQueryAttempts; ++attempt) {
        // Rounds bytes up to whole characters: an odd 11 bytes give 6 characters of 2 bytes each.
        std::vector<wchar_t> buffer((capacity + sizeof(wchar_t) - 1) / sizeof(wchar_t));
        DWORD size = capacity;
        if (HttpQueryInfoW(m_request, infoLevel, buffer.data(), &size, nullptr)) {
            return std::wstring(buffer.data(), size / sizeof(wchar_t));
        }
        // On a short buffer size holds the bytes needed. Without growth another attempt would fail
        // the same way, so that ends the query, as does any other error such as a missing header.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= capacity) return {};
        capacity = size;
    }
    return {};
}

std::int64_t HTTPConnection::queryNumber(DWORD infoLevel)
{
    std::wstring text = queryHeader(infoLevel);
    // Up to 18 digits always fit in 64 bits, so the loop needs no overflow check. "404" builds up
    // as 4, 40, 404; a sign or a space makes the result -1.
    if (text.empty() || text.size() > 18) return -1;
    std::int64_t value = 0;
    for (wchar_t character : text) {
        if (character < L'0' || character > L'9') return -1;
        value = value * 10 + (character - L'0');
    }
    return value;
}

// A location without scheme and host ("/path", "//host/path") is taken relative to the URL it came from.
std::wstring HTTPConnection::resolveLocation(const std::wstring& location) const
{
    Url current;
    if (!location.starts_with(L"/") || !current.parse(m_url)) return location;
    if (location.starts_with(L"//")) return current.getScheme() + L":" + location;
    std::wstring origin = current.getScheme() + L"://" + current.getHost();
    if (current.getPort() >= 0) origin += L":" + intToWString(current.getPort());
    return origin + location;
}

HTTPResponse* HTTPConnection::readResponse(std::int32_t statusCode)
{
    std::int64_t contentLength = queryNumber(HTTP_QUERY_CONTENT_LENGTH);
    std::wstring raw = queryHeader(HTTP_QUERY_RAW_HEADERS_CRLF);
    // A missing length is -1 and leads to reads of 1000 bytes; a length of 500 gives reads of up
    // to 500.
    std::int64_t expected = std::min(contentLength, MaximumBodyLength);
    DWORD readSize = expected < 1 ? UnknownLengthReadSize : static_cast<DWORD>(expected);
    std::vector<BYTE> body;
    // A declared length over the limit fails before any body is read. A missing one passes as -1,
    // and readBody enforces the limit while reading.
    bool complete = contentLength <= MaximumBodyLength && readBody(readSize, body);
    Close();
    auto response = std::make_unique<HTTPResponse>();
    if (!complete) return response.release();
    response->setStatusCode(statusCode);
    addRawHeaders(*response, raw);
    response->setBody(std::move(body));
    return response.release();
}

// The whole body, or false: a failed read or a body beyond the limit leaves no half body behind.
bool HTTPConnection::readBody(DWORD readSize, std::vector<BYTE>& body)
{
    for (;;) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(m_request, &available, 0, 0)) return false;
        if (available == 0) return true;
        DWORD chunk = std::min(available, readSize);
        std::size_t start = body.size();
        // Checked before the buffer grows, so the body never takes more than the limit, whatever
        // length was declared.
        if (static_cast<std::int64_t>(start + chunk) > MaximumBodyLength) return false;
        body.resize(start + chunk);
        DWORD got = 0;
        if (!InternetReadFile(m_request, body.data() + start, chunk, &got)) return false;
        // Cuts the buffer back to what really arrived, since a read may return less than was asked
        // for.
        body.resize(start + got);
        if (got == 0) return true;
    }
}
