// Reading and writing values under HKEY_LOCAL_MACHINE. Each call opens its key (creating it when missing) and
// closes it again, so the calls keep no state and any thread may make them.
//
// String data is stored as UTF-16LE, 2 bytes per character with a 2-byte terminator, as every other writer
// of the registry stores it. Sizes of string buffers count wide characters.
#pragma once

#include <platform/registry.h>

// The registry result (0 on success).
LONG regOpenKey(LPCWSTR subKey, HKEY* key);
// The data goes to the registry unchanged.
LONG regSetValue(DWORD type, LPCWSTR subKey, LPCWSTR valueName, const void* data, DWORD size);
LONG regSetDword(LPCWSTR subKey, LPCWSTR valueName, DWORD value);
LONG regSetString(LPCWSTR subKey, LPCWSTR valueName, LPCWSTR text);
// String bytes given as they are (REG_SZ).
LONG regSetStringBytes(LPCWSTR subKey, LPCWSTR valueName, const void* data, DWORD size);

// For a string value (REG_SZ, REG_MULTI_SZ) the buffer holds *size wide characters, room for the terminator
// included: at most *size - 1 characters are read, the text is always terminated inside the buffer and *size
// becomes the number of characters without the terminator. For other types the buffer and *size are bytes.
// E_INVALIDARG for a missing argument or a size of 0; E_FAIL when the key cannot be opened or the value does
// not exist; otherwise the registry result of the read. The buffer is changed only on success.
LONG regQueryValue(LPCWSTR subKey, LPCWSTR valueName, void* buffer, DWORD* size);
// The value's first 4 bytes, whatever its type.
LONG regQueryDword(LPCWSTR subKey, LPCWSTR valueName, DWORD* value);
LONG regQueryString(LPCWSTR subKey, LPCWSTR valueName, wchar_t* buffer, DWORD* size);
// The value's bytes unchanged, whatever its type: the counterpart of regSetStringBytes.
LONG regQueryStringBytes(LPCWSTR subKey, LPCWSTR valueName, void* buffer, DWORD* size);
