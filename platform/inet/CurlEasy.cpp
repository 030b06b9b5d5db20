/*
 * Runs the process-wide set-up before making the handle; a failed creation leaves null, which the
 * destructor skips.
 */
#include "inet/CurlEasy.h"

#include "inet/CurlGlobal.h"

namespace velmora::platform {

CurlEasy::CurlEasy()
{
    ensureCurlInitialised();
    m_handle = curl_easy_init();
}

CurlEasy::~CurlEasy()
{
    if (m_handle) curl_easy_cleanup(m_handle);
}

}  // namespace velmora::platform
