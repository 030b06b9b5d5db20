// The shell's special folders of the device.
#pragma once

#include "platform/types.h"

// "\Program Files"
#define CSIDL_PROGRAM_FILES 0x0026
// "\My Documents\My Music"
#define CSIDL_MYMUSIC 0x000d
// Or-ed into the folder number: the same as passing create.
#define CSIDL_FLAG_CREATE 0x8000

// Writes the folder's device path (at most MAX_PATH characters with the terminator) and returns TRUE when the
// folder exists, or was created because create was asked. FALSE with the last error otherwise:
// ERROR_INVALID_PARAMETER for a null path or an unknown folder, ERROR_FILE_NOT_FOUND for a folder that does
// not exist, ERROR_PATH_NOT_FOUND without a device root. The owner window is not used.
VELMORA_PLATFORM_API BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);
