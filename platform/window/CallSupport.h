// Small pieces the window calls share.
#pragma once

#include "platform/window.h"
#include "window/WindowManager.h"

#include <memory>
#include <string_view>

namespace velmora::platform {

// The record of a window of this process, with the lock held; none with the last error set otherwise:
// ERROR_ACCESS_DENIED for a window of another process (which these calls cannot change), else
// ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<WindowRecord> localWindow(WindowManager& manager, HWND window);

// Copies text with its terminator into buffer (capacity characters, truncating); the characters copied.
int copyText(std::wstring_view text, LPWSTR buffer, int capacity);

// The instance that owns classes: a null one is the main program.
HINSTANCE moduleInstance(HINSTANCE instance);

// Writes the window's entry for the other processes of the device (top-level windows only). Without the lock.
void publishWindow(HWND window);

// Sends message to a window when it still exists; without the lock.
LRESULT sendIfWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace velmora::platform
