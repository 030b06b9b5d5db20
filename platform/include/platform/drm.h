// The shell's DRM file functions. No file on this platform carries DRM protection.
#pragma once

#include "platform/types.h"

// Whether the file is DRM-protected: always S_OK with FALSE here. E_INVALIDARG without a file name or out flag.
VELMORA_PLATFORM_API HRESULT FileDrmIsDRM(LPCWSTR fileName, BOOL* isDrm);
