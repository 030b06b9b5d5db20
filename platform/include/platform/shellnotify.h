// The shell's change notification for drives: a window hears, by message, that a storage card was inserted or
// removed (its folder at the top of the device appeared or vanished).
#pragma once

#include "platform/types.h"

#include <string>

#define SHCNE_DRIVEREMOVED 0x00000080L
#define SHCNE_DRIVEADD 0x00000100L
// The message posted to a registered window: wParam is SHCNE_DRIVEADD or SHCNE_DRIVEREMOVED, lParam 0 (no record
// is allocated, so the receiver frees nothing).
#define WM_FILECHANGEINFO 0x8101

struct SHCHANGENOTIFYENTRY {
    DWORD dwEventMask;
    LPWSTR pszWatchDir;
    BOOL fRecursive;
};

// Registers the window for the drive events of the mask (registering it again replaces its mask). FALSE with the
// last error: ERROR_INVALID_PARAMETER for a null window or entry, ERROR_NOT_SUPPORTED for a watch folder or event
// bits other than the drive events, ERROR_PATH_NOT_FOUND without a device root.
VELMORA_PLATFORM_API BOOL SHChangeNotifyRegister(HWND window, SHCHANGENOTIFYENTRY* entry);
// Ends the window's notifications; no message is posted to it once this returns. FALSE for a window that was not
// registered.
VELMORA_PLATFORM_API BOOL SHChangeNotifyDeregister(HWND window);

namespace velmora::platform {

// The name of the storage card's folder at the top of the device: the registry's storage profile
// (HKLM "System\StorageManager\Profiles\SDMemory", "Folder", without a leading '\'), "Storage Card" when it names
// none.
VELMORA_PLATFORM_API std::wstring storageCardFolderName();

} // namespace velmora::platform
