// Owns one libcurl multi handle, which drives one easy handle without blocking in libcurl, so the caller decides
// how long to wait and can be woken from another thread.
#pragma once

#include <curl/curl.h>

namespace velmora::platform {

class CurlMulti {
public:
    CurlMulti();
    // Detaches the transfer first, so the easy handle may be cleaned up afterwards.
    ~CurlMulti();
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    CURLM* get() const { return m_handle; }
    bool valid() const { return m_handle != nullptr; }
    bool attach(CURL* easy);
    // Ends the transfer (its connection is closed); nothing when none is attached.
    void detach();
    // Ends a curl_multi_poll under way in another thread.
    void wakeUp();

private:
    CURLM* m_handle;
    CURL* m_attached = nullptr;
};

}  // namespace velmora::platform
