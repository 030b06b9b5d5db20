// A synchronous HTTP GET for worker threads: construct, open (URL, 0), send, read the response, delete both.
//
// Before each request the data connection is made sure of through the connection manager, then a short wait
// for an address follows. Redirects (301, 302, 307) are followed here, at most MaximumRedirects in a row; the
// answer after that is handed over as it is. Only status 200 is a success to the callers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <platform/wininet.h>

#include "framework/base/HTTPResponse.h"

class HTTPConnection {
public:
    static constexpr int MaximumRedirects = 8;
    // A longer body fails the request rather than filling the memory.
    static constexpr std::int64_t MaximumBodyLength = 8 * 1024 * 1024;

    HTTPConnection();
    ~HTTPConnection();
    HTTPConnection(const HTTPConnection&) = delete;
    HTTPConnection& operator=(const HTTPConnection&) = delete;

    // Kind 0 is GET, the only kind. False when the URL does not parse, is not http or https, or the request
    // cannot be opened.
    bool open(std::wstring url, std::int32_t kind);
    // A new response, status -1 when the request failed: not sent, no status, a redirect that could not be
    // opened (then with its "Location" header), or a body that failed to arrive whole or was too long (then
    // without body and headers).
    HTTPResponse* send();
    // Closes the request, connection and session handles that are open.
    void Close();

private:
    bool sendRequest();
    std::wstring queryHeader(DWORD infoLevel);
    // A header as a decimal number; -1 when absent or not a number.
    std::int64_t queryNumber(DWORD infoLevel);
    std::wstring resolveLocation(const std::wstring& location) const;
    HTTPResponse* readResponse(std::int32_t statusCode);
    bool readBody(DWORD readSize, std::vector<BYTE>& body);

    HINTERNET m_session = nullptr;
    HINTERNET m_connection = nullptr;
    HINTERNET m_request = nullptr;
    std::int32_t m_kind = 0;
    std::wstring m_url;
    bool m_requestOpen = false;
};
