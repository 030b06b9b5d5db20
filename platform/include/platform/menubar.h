// The shell's menu bar (the two soft keys at the bottom of the device screen), the input-panel state and the
// system's error texts.
//
// A menu bar is a window of its own, owned by the window it serves and placed on the soft-key strip below the
// main window region. Its buttons come from a menu resource of a resource library loaded as a data file
// (LoadLibraryExW with LOAD_LIBRARY_AS_DATAFILE); the library format is described in platform/shell/MenuBar.md.
// A press of an enabled button posts WM_COMMAND with the button's command to the owner; a grey one sends nothing.
#pragma once

#include "platform/window.h"

#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif
#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

// SHMENUBARINFO flags
#define SHCMBF_EMPTYBAR 0x0001u // no buttons; no resource is read
#define SHCMBF_HIDDEN 0x0002u // created hidden
#define SHCMBF_HIDESIPBUTTON 0x0004u // no input-panel button between the soft keys
#define SHCMBF_COLORBK 0x0008u // clrBk is the bar's background colour
#define SHCMBF_HMENU 0x0010u // nToolBarId names a menu resource

// The device's record is 36 bytes; here cbSize is sizeof(SHMENUBARINFO).
struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent; // the owner
    DWORD dwFlags;
    UINT nToolBarId; // the resource id
    HINSTANCE hInstRes; // the resource library
    int nBmpId; // not used: the bar draws no images
    int cBmpImages;
    HWND hwndMB; // out: the menu-bar window
    COLORREF clrBk;
};
using PSHMENUBARINFO = SHMENUBARINFO*;

// TRUE with hwndMB set; FALSE with the last error: ERROR_INVALID_PARAMETER for a bad record,
// ERROR_INVALID_WINDOW_HANDLE for a missing owner, ERROR_RESOURCE_DATA_NOT_FOUND when hInstRes is no data
// library, ERROR_BAD_FORMAT for a damaged library, ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND
// when the resource is not in it.
VELMORA_PLATFORM_API BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// The newest menu bar owned by the window, or null.
VELMORA_PLATFORM_API HWND SHFindMenuBar(HWND owner);

// Button information of a menu bar: SendMessageW(bar, TB_SETBUTTONINFOW, command, (LPARAM)&info) answers
// non-zero on success and 0 for an unknown button or a bad record. With TBIF_BYINDEX the first parameter is the
// button's index instead of its command. Only TBIF_TEXT, TBIF_STATE and TBIF_COMMAND are kept; other mask bits
// are refused, and so is a text longer than 256 characters.
#define TB_SETBUTTONINFOW (WM_USER + 64)

#define TBIF_IMAGE 0x00000001u
#define TBIF_TEXT 0x00000002u
#define TBIF_STATE 0x00000004u
#define TBIF_STYLE 0x00000008u
#define TBIF_LPARAM 0x00000010u
#define TBIF_COMMAND 0x00000020u
#define TBIF_SIZE 0x00000040u
#define TBIF_BYINDEX 0x80000000u

#define TBSTATE_CHECKED 0x01u
#define TBSTATE_PRESSED 0x02u
#define TBSTATE_ENABLED 0x04u
#define TBSTATE_HIDDEN 0x08u
#define TBSTATE_INDETERMINATE 0x10u // drawn grey; a press sends nothing

// The device's record is 32 bytes; here cbSize is sizeof(TBBUTTONINFOW).
struct TBBUTTONINFOW {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPWSTR pszText;
    int cchText;
};
using LPTBBUTTONINFOW = TBBUTTONINFOW*;

// The software input panel. This device has none: SipGetInfo succeeds with SIPF_ON clear.
#define SIPF_OFF 0x00000000u
#define SIPF_ON 0x00000001u
#define SIPF_DOCKED 0x00000002u
#define SIPF_LOCKED 0x00000004u

// The device's record is 48 bytes; here cbSize is sizeof(SIPINFO).
struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    RECT rcVisibleDesktop; // the screen between the status strip and the soft-key strip
    RECT rcSipRect; // where a panel would be: empty, on top of the soft-key strip
    DWORD dwImDataSize;
    void* pvImData;
};

// FALSE with ERROR_INVALID_PARAMETER for a null record or a wrong cbSize.
VELMORA_PLATFORM_API BOOL SipGetInfo(SIPINFO* info);

// The system's text for an error code.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

// Only FORMAT_MESSAGE_FROM_SYSTEM is served (inserts and line widths do not occur in the system's texts). The
// text ends with CR LF. Answers the characters written without the terminator, or 0 with the last error:
// ERROR_MR_MID_NOT_FOUND for an unknown code, ERROR_INSUFFICIENT_BUFFER when the text does not fit,
// ERROR_INVALID_PARAMETER for another source. With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is an LPWSTR* that
// receives a LocalAlloc block, which the caller frees with LocalFree.
VELMORA_PLATFORM_API DWORD FormatMessageW(
    DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size, va_list* arguments);

namespace velmora::platform {

// The soft keys as the device shows them, for the presentation that draws the soft-key strip and for the device
// tool.
struct MenuBarButton {
    UINT command = 0;
    std::wstring text;
    BYTE state = TBSTATE_ENABLED;

    // Enabled, not grey and not hidden: a press reaches the owner.
    bool pressable() const
    {
        return (state & TBSTATE_ENABLED) && (state & (TBSTATE_INDETERMINATE | TBSTATE_HIDDEN)) == 0;
    }
};

struct MenuBarSnapshot {
    HWND window = nullptr;
    HWND owner = nullptr;
    DWORD flags = 0; // as created
    bool visible = false;
    std::vector<MenuBarButton> buttons; // left to right

    bool showsInputPanelButton() const { return (flags & SHCMBF_HIDESIPBUTTON) == 0; }
};

// The newest visible menu bar of this process, or none.
VELMORA_PLATFORM_API std::optional<MenuBarSnapshot> deviceMenuBar();
// One menu bar of this process by its window, or none.
VELMORA_PLATFORM_API std::optional<MenuBarSnapshot> menuBarSnapshot(HWND bar);
// Presses a button of the device's menu bar (0 left, 1 right) as the soft key does, from any thread: posts
// WM_COMMAND (the command, 0) to the owner. False when there is no such button or it is not pressable.
VELMORA_PLATFORM_API bool pressMenuBarButton(int index);
// Called after any menu bar of the process was created, changed, shown, hidden or destroyed, on the thread that
// made the change and without any lock of the menu bars held. Null removes it.
VELMORA_PLATFORM_API void setMenuBarChangeListener(void (*listener)());

} // namespace velmora::platform
