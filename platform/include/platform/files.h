// Files, folders and searches on device paths, and C run-time streams over them.
//
// Every path is a device path (see platform/device.h): below the device root, either separator, case ignored
// where the exact name does not exist. Handles are closed with CloseHandle, searches with FindClose.
#pragma once

#include <cstdio>

#include "platform/types.h"

#ifndef ERROR_NOT_SAME_DEVICE
#define ERROR_NOT_SAME_DEVICE 17L
#endif
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31L
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206L
#endif

// Access
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

// Sharing: what later opens of the same file may do while this handle lives, in this process and in others.
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// Creation dispositions
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

// Attributes. Read-only is the absence of write permission; hidden is a name that starts with '.'.
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// File pointer
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;
using PLARGE_INTEGER = LARGE_INTEGER*;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard };
enum FINDEX_INFO_LEVELS { FindExInfoStandard };
enum FINDEX_SEARCH_OPS { FindExSearchNameMatch, FindExSearchLimitToDirectories };

// A file handle, or INVALID_HANDLE_VALUE with the last error. A directory cannot be opened. On success the last
// error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file, else 0. An open whose access
// an earlier handle does not share, or whose sharing leaves out an access an earlier handle has, fails with
// ERROR_SHARING_VIOLATION. Of the attributes only FILE_ATTRIBUTE_READONLY is kept (for a new file).
VELMORA_PLATFORM_API HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
    LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Reading at or after the end succeeds with 0 bytes. Overlapped operations are not supported.
VELMORA_PLATFORM_API BOOL ReadFile(
    HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
VELMORA_PLATFORM_API BOOL WriteFile(
    HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
// Without a high part the distance is a signed 32-bit value and the new position must fit in 32 bits; with one
// the two make a signed 64-bit distance and the high half of the new position is written back. Failure gives
// INVALID_SET_FILE_POINTER with the last error (ERROR_NEGATIVE_SEEK before the start); success sets the last
// error to 0, since a position's low half may be 0xFFFFFFFF. The position may lie past the end.
VELMORA_PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod);
VELMORA_PLATFORM_API BOOL SetFilePointerEx(
    HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer, DWORD moveMethod);
// Cuts or extends the file at the file pointer.
VELMORA_PLATFORM_API BOOL SetEndOfFile(HANDLE file);
// The low half of the size (INVALID_FILE_SIZE with the last error on failure, last error 0 on success).
VELMORA_PLATFORM_API DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
VELMORA_PLATFORM_API BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize);
VELMORA_PLATFORM_API BOOL FlushFileBuffers(HANDLE file);
// Times in 100-nanosecond units since 1601 (UTC). The creation time is the birth time where the file system
// keeps one, else the last write time; setting it is accepted and has no effect.
VELMORA_PLATFORM_API BOOL GetFileTime(
    HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime);
VELMORA_PLATFORM_API BOOL SetFileTime(
    HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime, const FILETIME* lastWriteTime);

// Attributes of a file or folder; a link is reported with the attributes of what it names plus
// FILE_ATTRIBUTE_REPARSE_POINT.
VELMORA_PLATFORM_API DWORD GetFileAttributesW(LPCWSTR fileName);
VELMORA_PLATFORM_API BOOL GetFileAttributesExW(
    LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel, LPVOID fileInformation);
// FILE_ATTRIBUTE_READONLY is honoured; FILE_ATTRIBUTE_HIDDEN must agree with the name (ERROR_INVALID_PARAMETER
// otherwise); NORMAL and ARCHIVE are accepted; any other attribute is ERROR_INVALID_PARAMETER.
VELMORA_PLATFORM_API BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes);

// Searches. The last component of the pattern may hold '*' and '?' (case ignored); "*" and "*.*" match every
// name. "." and ".." are never returned. Entries come in the byte order of their names. A link to a folder is
// reported as FILE_ATTRIBUTE_REPARSE_POINT without FILE_ATTRIBUTE_DIRECTORY, so a walk never descends into it.
// Errors: ERROR_PATH_NOT_FOUND for a missing folder, ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_NO_MORE_FILES at the end.
VELMORA_PLATFORM_API HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
// FindExSearchLimitToDirectories returns folders only.
VELMORA_PLATFORM_API HANDLE FindFirstFileExW(LPCWSTR fileName, FINDEX_INFO_LEVELS infoLevel, LPVOID findData,
    FINDEX_SEARCH_OPS searchOp, LPVOID searchFilter, DWORD additionalFlags);
VELMORA_PLATFORM_API BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData);
VELMORA_PLATFORM_API BOOL FindClose(HANDLE findFile);

// With failIfExists an existing target gives ERROR_FILE_EXISTS. A failed copy leaves no partial target.
VELMORA_PLATFORM_API BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);
// Never replaces: an existing target gives ERROR_ALREADY_EXISTS. A file held without FILE_SHARE_DELETE gives
// ERROR_SHARING_VIOLATION.
VELMORA_PLATFORM_API BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
// A file held without FILE_SHARE_DELETE gives ERROR_SHARING_VIOLATION; a read-only file ERROR_ACCESS_DENIED.
VELMORA_PLATFORM_API BOOL DeleteFileW(LPCWSTR fileName);
VELMORA_PLATFORM_API BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
// Fails with ERROR_DIR_NOT_EMPTY while the folder holds anything.
VELMORA_PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR pathName);

// C run-time streams. Modes "r", "w", "a", each with an optional '+', and 'b' (binary) or 't' (text, the
// default). A stream shares reading and writing with other opens, not deletion, and its descriptor is not
// inherited. In text mode a carriage return before a line feed is dropped on reading; writing leaves line
// feeds alone. On failure: null, with errno and the last error set.
VELMORA_PLATFORM_API FILE* _wfopen(const wchar_t* fileName, const wchar_t* mode);
// fgetws for UTF-8 text whatever the process locale: reads up to count - 1 characters, up to and including a
// line feed, and terminates the buffer. A byte-order mark at the start of the file is skipped; bytes that are
// not UTF-8 are read as Windows-1252 characters. Null at the end of the file or on an error.
VELMORA_PLATFORM_API wchar_t* velmora_fgetws(wchar_t* buffer, int count, FILE* stream);
