// The answer to a request, handed to the caller, who deletes it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <platform/types.h>

class HTTPResponse {
public:
    // Status -1: no status was obtained. No body, no headers.
    HTTPResponse();

    std::int32_t getStatusCode() const { return m_statusCode; }
    void setStatusCode(std::int32_t statusCode) { m_statusCode = statusCode; }

    // The body as received, followed by one NUL byte that the length does not count; never null.
    const BYTE* getBody() const { return m_body.data(); }
    std::uint32_t getBodyLength() const { return static_cast<std::uint32_t>(m_body.size() - 1); }
    void setBody(std::vector<BYTE> body);
    // The body up to its first NUL byte, as UTF-8; empty without a body.
    std::wstring getBodyText() const;

    // The first header of a name counts; later ones are ignored.
    void addHeader(const std::wstring& name, const std::wstring& value);
    // Names match exactly, case included; the empty text when there is no such header.
    std::wstring getHeader(std::wstring name) const;

private:
    std::int32_t m_statusCode = -1;
    std::vector<BYTE> m_body;
    std::map<std::wstring, std::wstring> m_headers;
};
