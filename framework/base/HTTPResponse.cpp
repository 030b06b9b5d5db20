/*
 * Keeps one extra NUL byte behind the body, put there by the constructor and again by setBody, so
 * getBodyLength can subtract one without wrapping and getBodyText can measure with strlen without
 * running past the end.
 */
#include "framework/base/HTTPResponse.h"

#include <cstring>

#include "framework/base/TextHelpers.h"

HTTPResponse::HTTPResponse()
    : m_body(1, 0)
{
}

void HTTPResponse::setBody(std::vector<BYTE> body)
{
    m_body = std::move(body);
    m_body.push_back(0);
}

std::wstring HTTPResponse::getBodyText() const
{
    const char* text = reinterpret_cast<const char*>(m_body.data());
    return multiByteToWide(std::string(text, std::strlen(text)));
}

void HTTPResponse::addHeader(const std::wstring& name, const std::wstring& value)
{
    m_headers.emplace(name, value);
}

std::wstring HTTPResponse::getHeader(std::wstring name) const
{
    auto found = m_headers.find(name);
    return found == m_headers.end() ? std::wstring() : found->second;
}
