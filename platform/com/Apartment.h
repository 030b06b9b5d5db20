// The calling thread's COM initialisation, as CoInitializeEx left it.
#pragma once

namespace velmora::platform {

bool isComInitializedOnThisThread();

} // namespace velmora::platform
