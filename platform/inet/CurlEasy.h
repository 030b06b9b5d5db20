// Owns one libcurl easy handle: one transfer, used by one thread at a time.
#pragma once

#include <curl/curl.h>

namespace velmora::platform {

class CurlEasy {
public:
    // A new handle; valid() is false when libcurl has no memory for one.
    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* get() const { return m_handle; }
    bool valid() const { return m_handle != nullptr; }

private:
    CURL* m_handle;
};

}  // namespace velmora::platform
