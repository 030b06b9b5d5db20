/*
 * Tracks the one attached transfer: attach refuses a second until detach, and the destructor
 * detaches before it frees the multi handle.
 */
#include "inet/CurlMulti.h"

#include "inet/CurlGlobal.h"

namespace velmora::platform {

CurlMulti::CurlMulti()
{
    ensureCurlInitialised();
    m_handle = curl_multi_init();
}

CurlMulti::~CurlMulti()
{
    detach();
    if (m_handle) curl_multi_cleanup(m_handle);
}

bool CurlMulti::attach(CURL* easy)
{
    if (m_attached || curl_multi_add_handle(m_handle, easy) != CURLM_OK) return false;
    // Stored only once libcurl accepted it, so detach has nothing to undo after a failure.
    m_attached = easy;
    return true;
}

void CurlMulti::detach()
{
    if (m_attached == nullptr) return;
    curl_multi_remove_handle(m_handle, m_attached);
    m_attached = nullptr;
}

void CurlMulti::wakeUp()
{
    curl_multi_wakeup(m_handle);
}

}  // namespace velmora::platform
