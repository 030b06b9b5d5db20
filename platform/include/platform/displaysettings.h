// Display settings: turning the device screen between portrait and landscape. Turning it swaps the device
// screen's width and height for every process of the device (as `velmora-device rotate` does): the screen takes
// its new size, the top-level windows hear WM_SETTINGCHANGE and the main window gets its re-layout request.
#pragma once

#include "platform/window.h"

// DEVMODEW::dmFields
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYORIENTATION 0x00800000u

// DEVMODEW::dmDisplayOrientation: the turn from the device's natural portrait screen.
#define DMDO_0 0u
#define DMDO_90 1u
#define DMDO_180 2u
#define DMDO_270 4u

// ChangeDisplaySettingsExW flags
#define CDS_UPDATEREGISTRY 0x00000001u
#define CDS_TEST 0x00000002u
#define CDS_RESET 0x40000000u

// ChangeDisplaySettingsExW results
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DISP_CHANGE_NOTUPDATED (-3)
#define DISP_CHANGE_BADFLAGS (-4)
#define DISP_CHANGE_BADPARAM (-5)

// The members a caller may fill; dmFields says which. dmSize must be at least this record's size.
struct DEVMODEW {
    WORD dmSize;
    DWORD dmFields;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayOrientation;
};
using LPDEVMODEW = DEVMODEW*;

// The one screen (deviceName null) takes the mode's orientation (DM_DISPLAYORIENTATION, the only field that can
// change): 0 and 180 degrees are portrait, 90 and 270 landscape. A turn to the orientation the screen has, or of
// a square screen, changes nothing. With CDS_TEST the mode is only checked. A null mode changes nothing.
VELMORA_PLATFORM_API LONG ChangeDisplaySettingsExW(
    LPCWSTR deviceName, LPDEVMODEW mode, HWND window, DWORD flags, LPVOID parameter);
