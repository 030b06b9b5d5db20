// The software input panel: the device has none, so it is always reported off.
#include "platform/kernel.h"
#include "platform/menubar.h"
#include "shell/ShellMetrics.h"

using velmora::platform::kSoftKeyStripHeight;
using velmora::platform::kStatusStripHeight;

BOOL SipGetInfo(SIPINFO* info)
{
    if (info == nullptr || info->cbSize != sizeof(SIPINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    info->fdwFlags = SIPF_OFF;
    info->rcVisibleDesktop = { 0, kStatusStripHeight, width, height - kSoftKeyStripHeight };
    info->rcSipRect = { 0, height - kSoftKeyStripHeight, width, height - kSoftKeyStripHeight };
    info->dwImDataSize = 0;
    return TRUE;
}
