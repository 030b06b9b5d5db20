// libcurl's results turned into the error codes of the Internet functions, in one place.
#pragma once

#include <curl/curl.h>

#include "platform/types.h"

namespace velmora::platform {

// The transfer is asked for the details of a failed certificate check.
DWORD internetErrorFromCurl(CURLcode result, CURL* transfer);

}  // namespace velmora::platform
