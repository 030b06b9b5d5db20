// The socket layer's start and end, and service lookups in the Bluetooth name space.
#pragma once

#include "platform/com.h"
#include "platform/types.h"

#define MAKEWORD(low, high) (static_cast<WORD>((static_cast<BYTE>(low)) | (static_cast<WORD>(static_cast<BYTE>(high)) << 8)))

#define SOCKET_ERROR (-1)
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSASERVICE_NOT_FOUND 10108
#define WSA_E_NO_MORE 10110

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// 0, or WSAVERNOTSUPPORTED for a version below 2.2 (only 2.2 exists). Each successful start needs its WSACleanup.
VELMORA_PLATFORM_API int WSAStartup(WORD version, LPWSADATA data);
VELMORA_PLATFORM_API int WSACleanup();
// The last error of the socket calls on this thread.
VELMORA_PLATFORM_API int WSAGetLastError();

struct BLOB {
    ULONG cbSize;
    BYTE* pBlobData;
};

#define NS_BTH 16u
// The lookup asks the device for its service records.
#define LUP_RES_SERVICE 0x00008000u

// The query of a lookup and the form of each result. Unused members are null; dwSize is sizeof(WSAQUERYSETW).
struct WSAQUERYSETW {
    DWORD dwSize;
    LPWSTR lpszServiceInstanceName;
    GUID* lpServiceClassId;
    DWORD dwNameSpace;
    // The device's address, "(00:11:22:AA:BB:CC)" (the brackets may be left out).
    LPWSTR lpszContext;
    // A result's service record handles, 4 bytes each.
    BLOB* lpBlob;
};
using LPWSAQUERYSETW = WSAQUERYSETW*;

// Bluetooth name space, LUP_RES_SERVICE, a device in lpszContext and the service class in lpServiceClassId: asks
// the device which records of that class it has. SOCKET_ERROR with WSASERVICE_NOT_FOUND when the device cannot
// be reached, WSANOTINITIALISED before WSAStartup, WSAEINVAL for any other query.
VELMORA_PLATFORM_API int WSALookupServiceBeginW(LPWSAQUERYSETW restrictions, DWORD controlFlags, HANDLE* lookup);
// The next result into a buffer of *bufferLength bytes (WSAEFAULT and the size needed when it is too small);
// WSA_E_NO_MORE after the last one.
VELMORA_PLATFORM_API int WSALookupServiceNextW(
    HANDLE lookup, DWORD controlFlags, LPDWORD bufferLength, LPWSAQUERYSETW results);
VELMORA_PLATFORM_API int WSALookupServiceEnd(HANDLE lookup);
