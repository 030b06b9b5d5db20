// libcurl's process-wide set-up, done once before the first handle is made.
#pragma once

namespace velmora::platform {

// Safe to call from any thread, any number of times.
void ensureCurlInitialised();

}  // namespace velmora::platform
