#include "inet/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace velmora::platform {

void ensureCurlInitialised()
{
    // Never cleaned up: requests may still be closing on other threads while the process ends.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace velmora::platform
