// Windows, window classes, per-thread message queues, focus, capture, timers and the device screen.
// Top-level windows are visible to every process of the same device: FindWindowW, PostMessageW,
// SetForegroundWindow, IsWindow, GetClassNameW and GetWindowThreadProcessId reach them across processes.
#pragma once

#include "platform/types.h"

using HBRUSH = struct HBRUSH__*;
using HICON = struct HICON__*;
using HCURSOR = HICON;
using HMENU = struct HMENU__*;
using HDC = struct HDC__*;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR timerId, DWORD time);

#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L
#endif
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif

// Messages
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETTINGCHANGE 0x001Au
#define WM_KEYFIRST 0x0100u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_KEYLAST 0x0108u
#define WM_COMMAND 0x0111u
#define WM_TIMER 0x0113u
#define WM_MOUSEFIRST 0x0200u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_MOUSELAST 0x0209u
#define WM_CAPTURECHANGED 0x0215u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_SIZE
#define SIZE_RESTORED 0
// Key state in the first parameter of pointer messages
#define MK_LBUTTON 0x0001u

#define MAKELPARAM(low, high) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(low, high))))
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(HIWORD(lp))))

// Window styles
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_NOACTIVATE 0x08000000u

// Class styles
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_PARENTDC 0x0080u
#define CS_NOCLOSE 0x0200u
#define CS_GLOBALCLASS 0x4000u

#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// SetWindowPos
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<LONG_PTR>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))
// Every top-level window of the device (PostMessageW only).
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0xFFFF)))

// Window data. Pointer-sized values need the Ptr calls: GetWindowLongW refuses GWL_WNDPROC and GWL_USERDATA
// (ERROR_INVALID_INDEX) because a 32-bit LONG cannot hold them.
#define GWL_WNDPROC (-4)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWL_ID (-12)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_USERDATA (-21)

// PeekMessage
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// Queue status and wake masks
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
#define MWMO_WAITALL 0x0001u
#define MWMO_ALERTABLE 0x0002u
#define MWMO_INPUTAVAILABLE 0x0004u

// System metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37

// Virtual keys
#define VK_LBUTTON 0x01
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F24 0x87
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1

#define MAKEINTATOM(atom) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(atom))))

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
using LPWNDCLASSW = WNDCLASSW*;

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Classes. A class belongs to the module instance that registered it (a null instance is the main program);
// its name compares case-insensitively.
VELMORA_PLATFORM_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
VELMORA_PLATFORM_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
VELMORA_PLATFORM_API int GetClassNameW(HWND window, LPWSTR className, int maxCount);

// Windows. Only WM_CREATE is sent during creation (a procedure that answers 0 to everything still gets its
// window); -1 from it fails the creation. Windows have no frame: the client area is the whole window.
VELMORA_PLATFORM_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
    HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menu, instance, parameter);
}
VELMORA_PLATFORM_API BOOL DestroyWindow(HWND window);
VELMORA_PLATFORM_API BOOL IsWindow(HWND window);
VELMORA_PLATFORM_API BOOL ShowWindow(HWND window, int command);
VELMORA_PLATFORM_API BOOL IsWindowVisible(HWND window);
VELMORA_PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
VELMORA_PLATFORM_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
VELMORA_PLATFORM_API BOOL GetWindowRect(HWND window, LPRECT rect);
VELMORA_PLATFORM_API BOOL GetClientRect(HWND window, LPRECT rect);
VELMORA_PLATFORM_API BOOL ClientToScreen(HWND window, POINT* point);
VELMORA_PLATFORM_API BOOL ScreenToClient(HWND window, POINT* point);
VELMORA_PLATFORM_API HWND GetParent(HWND window);
VELMORA_PLATFORM_API LONG GetWindowLongW(HWND window, int index);
VELMORA_PLATFORM_API LONG SetWindowLongW(HWND window, int index, LONG value);
VELMORA_PLATFORM_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
VELMORA_PLATFORM_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
VELMORA_PLATFORM_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
VELMORA_PLATFORM_API int GetWindowTextW(HWND window, LPWSTR text, int maxCount);
VELMORA_PLATFORM_API int GetWindowTextLengthW(HWND window);
// Searches the top-level windows of every process of the device; class and title compare case-insensitively,
// a null one matches every window.
VELMORA_PLATFORM_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
VELMORA_PLATFORM_API DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// Painting
VELMORA_PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
VELMORA_PLATFORM_API BOOL ValidateRect(HWND window, const RECT* rect);
VELMORA_PLATFORM_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
VELMORA_PLATFORM_API BOOL UpdateWindow(HWND window);
VELMORA_PLATFORM_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
VELMORA_PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Focus and capture belong to the calling thread; the foreground window is one for the whole device.
VELMORA_PLATFORM_API HWND SetFocus(HWND window);
VELMORA_PLATFORM_API HWND GetFocus();
VELMORA_PLATFORM_API BOOL SetForegroundWindow(HWND window);
VELMORA_PLATFORM_API HWND GetForegroundWindow();
VELMORA_PLATFORM_API HWND SetCapture(HWND window);
VELMORA_PLATFORM_API BOOL ReleaseCapture();
VELMORA_PLATFORM_API HWND GetCapture();

// Timers
VELMORA_PLATFORM_API UINT_PTR SetTimer(HWND window, UINT_PTR timerId, UINT elapse, TIMERPROC timerProc);
VELMORA_PLATFORM_API BOOL KillTimer(HWND window, UINT_PTR timerId);

// Messages. A thread gets its queue with its first window call. SendMessageW to a window of another thread of
// this process waits while that thread handles it in its message calls; to another process's window it is
// refused with ERROR_NOT_SUPPORTED. Only the values of a message posted to another process travel.
VELMORA_PLATFORM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VELMORA_PLATFORM_API LRESULT CallWindowProcW(
    WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VELMORA_PLATFORM_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VELMORA_PLATFORM_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
VELMORA_PLATFORM_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VELMORA_PLATFORM_API void PostQuitMessage(int exitCode);
VELMORA_PLATFORM_API BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
VELMORA_PLATFORM_API BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
VELMORA_PLATFORM_API BOOL TranslateMessage(const MSG* message);
VELMORA_PLATFORM_API LRESULT DispatchMessageW(const MSG* message);
VELMORA_PLATFORM_API DWORD GetQueueStatus(UINT flags);
// Waits for the handles or for input of wakeMask: input that arrived since the thread last looked at its queue,
// or any input waiting with MWMO_INPUTAVAILABLE. Input gives WAIT_OBJECT_0 + count.
VELMORA_PLATFORM_API DWORD MsgWaitForMultipleObjectsEx(
    DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags);
VELMORA_PLATFORM_API DWORD MsgWaitForMultipleObjects(
    DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);

// The device screen
VELMORA_PLATFORM_API int GetSystemMetrics(int index);

namespace velmora::platform {

// The device screen size, kept in the device's state folder so every process of the device and later runs see
// the same; 480 x 800 without a device or a readable setting.
VELMORA_PLATFORM_API SIZE screenSize();
// Stores a new screen size for the device (1 to 16384 pixels each way); false with the last error set.
VELMORA_PLATFORM_API bool setScreenSize(SIZE size);

} // namespace velmora::platform
