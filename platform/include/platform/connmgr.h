// The connection manager: the data connection a request needs before it goes out.
//
// There is no connection to bring up on this platform, so every state is final at once: a URL is mapped to the
// Internet network when its server can be reached from this machine (its address resolves and the machine has
// a route to it, which includes a server on this machine itself), and a connection to that network is connected
// as soon as it is asked for. A URL that cannot be reached maps to no network, and a connection asked for it has
// the final state "no path to the destination".
#pragma once

#include "platform/com.h"

// The Internet network. Its value is this platform's own.
DEFINE_GUID(IID_DestNetInternet, 0x6F1E2A40, 0x3C5B, 0x4D7E, 0x9A, 0x21, 0x5B, 0x8C, 0x0D, 0x4E, 0x7F, 0x16);

#define CONNMGR_PARAM_GUIDDESTNET 0x1u
#define CONNMGR_FLAG_PROXY_HTTP 0x1u
#define CONNMGR_PRIORITY_USERINTERACTIVE 0x08000u

struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    HWND hWnd;
    UINT uMsg;
    LPARAM lParam;
    ULONG ulMaxCost;
    ULONG ulMinRcvBw;
    ULONG ulMaxConnLatency;
};

// Connection states. The waiting ones are listed for callers that poll; this platform never reports them.
#define CONNMGR_STATUS_UNKNOWN 0x00u
#define CONNMGR_STATUS_CONNECTED 0x10u
#define CONNMGR_STATUS_DISCONNECTED 0x20u
#define CONNMGR_STATUS_CONNECTIONFAILED 0x21u
#define CONNMGR_STATUS_CONNECTIONCANCELED 0x22u
#define CONNMGR_STATUS_CONNECTIONDISABLED 0x23u
#define CONNMGR_STATUS_NOPATHTODESTINATION 0x24u
#define CONNMGR_STATUS_WAITINGFORPATH 0x25u
#define CONNMGR_STATUS_WAITINGFORPHONE 0x26u
#define CONNMGR_STATUS_PHONEOFF 0x27u
#define CONNMGR_STATUS_EXCLUSIVECONFLICT 0x28u
#define CONNMGR_STATUS_NORESOURCES 0x29u
#define CONNMGR_STATUS_CONNECTIONLINKFAILED 0x2Au
#define CONNMGR_STATUS_AUTHENTICATIONFAILED 0x2Bu
#define CONNMGR_STATUS_WAITINGCONNECTION 0x40u
#define CONNMGR_STATUS_WAITINGFORRESOURCE 0x41u
#define CONNMGR_STATUS_WAITINGFORNETWORK 0x42u
#define CONNMGR_STATUS_WAITINGDISCONNECTION 0x80u
#define CONNMGR_STATUS_WAITINGCONNECTIONABORT 0x81u

// A new manual-reset event that is already set: the connection manager is always ready. Close it with
// CloseHandle.
VELMORA_PLATFORM_API HANDLE ConnMgrApiReadyEvent();
// The network of a URL: IID_DestNetInternet when its server can be reached, else E_FAIL and GUID_NULL. There is
// one mapping per URL: an index, when given, must be 0 and becomes 1.
VELMORA_PLATFORM_API HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index);
// A connection request; its handle is closed with ConnMgrReleaseConnection or CloseHandle.
VELMORA_PLATFORM_API HRESULT ConnMgrEstablishConnection(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection);
// The same, giving the state at once: S_OK when connected, E_FAIL otherwise (the handle is given either way).
VELMORA_PLATFORM_API HRESULT ConnMgrEstablishConnectionSync(
    const CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeout, DWORD* status);
VELMORA_PLATFORM_API HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
VELMORA_PLATFORM_API HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);
