// A URL taken apart for a request: scheme, host, path with query, port.
#pragma once

#include <cstdint>
#include <string>

class Url {
public:
    // True when the text has a scheme and, after a ':' in the host, a port that reads as a decimal number up to
    // 65535. Sets the fields only then. The host starts after the scheme's ':' and a "//" right behind it, and
    // runs to the first '/', where the path (query included) begins; without a '/', the path is empty.
    bool parse(const std::wstring& text);

    const std::wstring& getText() const { return m_text; }
    // Lower case.
    const std::wstring& getScheme() const { return m_scheme; }
    const std::wstring& getHost() const { return m_host; }
    const std::wstring& getPath() const { return m_path; }
    // -1 when the URL gives none.
    std::int32_t getPort() const { return m_port; }

private:
    std::wstring m_text;
    std::wstring m_scheme;
    std::wstring m_host;
    std::wstring m_path;
    std::int32_t m_port = -1;
};
