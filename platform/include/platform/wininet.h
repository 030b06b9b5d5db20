// The Internet functions: HTTP and HTTPS GET requests, read synchronously on the caller's thread.
//
// A session (InternetOpenW) gives connections to one server each (InternetConnectW), a connection gives
// requests (HttpOpenRequestW). A request is sent once, its status and headers are read with HttpQueryInfoW and
// its body with InternetQueryDataAvailable and InternetReadFile, which hand it out as it arrives: only a small
// part of a body is ever held here. Redirects are never followed by the platform; the caller does that.
// Server certificates are always checked against the system's certificate store.
//
// Functions return null or FALSE on failure and set the last error (ERROR_INTERNET_* or a system error).
#pragma once

#include "platform/types.h"

using HINTERNET = LPVOID;
using INTERNET_PORT = WORD;

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

// Access types. The preconfigured access takes the proxies of the environment (http_proxy, https_proxy,
// no_proxy); a server on this machine is always reached directly.
#define INTERNET_OPEN_TYPE_PRECONFIG 0u
#define INTERNET_OPEN_TYPE_DIRECT 1u
#define INTERNET_OPEN_TYPE_PROXY 3u

#define INTERNET_SERVICE_HTTP 3u

// Request flags. Only INTERNET_FLAG_SECURE changes anything here: there is no cache, cookie store,
// authentication or user interface, and redirects are never followed automatically.
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_NO_COOKIES 0x00080000u
#define INTERNET_FLAG_NO_AUTH 0x00040000u
#define INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP 0x00008000u
#define INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS 0x00004000u
#define INTERNET_FLAG_NO_UI 0x00000200u
// Asynchronous sessions are not offered: InternetOpenW refuses this flag with ERROR_NOT_SUPPORTED.
#define INTERNET_FLAG_ASYNC 0x10000000u

// Options, in milliseconds (a DWORD). Set on a handle, an option applies to it and to the handles made from it
// afterwards; set on a null handle, it is the default of the sessions this process opens afterwards. The
// receive time-out bounds every wait for data once the connection stands: for the answer's headers and for
// each piece of the body.
#define INTERNET_OPTION_CONNECT_TIMEOUT 2u
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6u

// Header queries. The result is wide text; sizes are in bytes and a buffer too small gets
// ERROR_INSUFFICIENT_BUFFER and the size needed, its terminator included. HTTP_QUERY_CUSTOM takes the header's
// name in the buffer. Header names match without regard to case; lpdwIndex, when given, picks the n-th header of
// that name and is advanced past it.
#define HTTP_QUERY_CONTENT_TYPE 1u
#define HTTP_QUERY_CONTENT_LENGTH 5u
#define HTTP_QUERY_STATUS_CODE 19u
#define HTTP_QUERY_STATUS_TEXT 20u
// The status line and the header lines as received, each ended by CR LF, then an empty line.
#define HTTP_QUERY_RAW_HEADERS_CRLF 22u
#define HTTP_QUERY_LOCATION 33u
#define HTTP_QUERY_CUSTOM 65535u

// Errors
#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_INVALID_OPTION 12009L
#define ERROR_INTERNET_BAD_OPTION_LENGTH 12010L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_CONNECTION_RESET 12031L
#define ERROR_INTERNET_SEC_CERT_DATE_INVALID 12037L
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038L
#define ERROR_INTERNET_INVALID_CA 12045L
#define ERROR_HTTP_HEADER_NOT_FOUND 12150L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_HTTP_INVALID_QUERY_REQUEST 12154L
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157L

// The buffers record of HttpSendRequestExW: requests carry no body here, so only an empty record is taken.
struct INTERNET_BUFFERSW {
    DWORD dwStructSize;
    INTERNET_BUFFERSW* Next;
    LPCWSTR lpcszHeader;
    DWORD dwHeadersLength;
    DWORD dwHeadersTotal;
    LPVOID lpvBuffer;
    DWORD dwBufferLength;
    DWORD dwBufferTotal;
    DWORD dwOffsetLow;
    DWORD dwOffsetHigh;
};
using LPINTERNET_BUFFERSW = INTERNET_BUFFERSW*;

// The agent name goes out as the User-Agent header of every request.
VELMORA_PLATFORM_API HINTERNET InternetOpenW(
    LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
// Only the HTTP service, without user name or password (ERROR_NOT_SUPPORTED otherwise). The server is a host
// name or an IP address; anything else is ERROR_INTERNET_INVALID_URL. Port 0 is the default port of the request.
VELMORA_PLATFORM_API HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT port,
    LPCWSTR userName, LPCWSTR password, DWORD service, DWORD flags, DWORD_PTR context);
// Only GET (a null verb is GET). The object name is the path with its query; characters that cannot travel in
// a request line (blanks, controls, non-ASCII as UTF-8) are percent-encoded. The request goes out as HTTP/1.1
// whatever the version says; accept types are not sent.
VELMORA_PLATFORM_API HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName,
    LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Sends the request and waits for the answer's headers. Extra headers and a request body are not supported.
VELMORA_PLATFORM_API BOOL HttpSendRequestW(
    HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength);
// Sends the request (waits until the connection stands); HttpEndRequestW then waits for the answer's headers.
VELMORA_PLATFORM_API BOOL HttpSendRequestExW(
    HINTERNET request, LPINTERNET_BUFFERSW buffersIn, LPINTERNET_BUFFERSW buffersOut, DWORD flags, DWORD_PTR context);
VELMORA_PLATFORM_API BOOL HttpEndRequestW(
    HINTERNET request, LPINTERNET_BUFFERSW buffersOut, DWORD flags, DWORD_PTR context);
VELMORA_PLATFORM_API BOOL HttpQueryInfoW(
    HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
// The bytes of the body that can be read without waiting, waiting for some when there are none yet; 0 once the
// body is complete. A transfer that failed (connection lost, time-out, a body shorter than announced) fails here
// and in InternetReadFile once the bytes received before the failure are read.
VELMORA_PLATFORM_API BOOL InternetQueryDataAvailable(
    HINTERNET request, LPDWORD bytesAvailable, DWORD flags, DWORD_PTR context);
// Reads at most bytesToRead bytes, waiting for at least one; *bytesRead is 0 once the body is complete.
VELMORA_PLATFORM_API BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead);
// Closes a session, connection or request. A call waiting on the request in another thread ends with
// ERROR_INTERNET_OPERATION_CANCELLED.
VELMORA_PLATFORM_API BOOL InternetCloseHandle(HINTERNET handle);
VELMORA_PLATFORM_API BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
VELMORA_PLATFORM_API BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength);
