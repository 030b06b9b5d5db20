// The socket layer's start and end and the service lookup calls.
#include "bluetooth/ServiceLookup.h"
#include "kernel/ObjectLookup.h"
#include "platform/kernel.h"
#include "platform/winsock.h"

#include <atomic>
#include <cstring>
#include <memory>

using namespace velmora::platform;

namespace {

// Starts not yet ended by a cleanup, in this process.
std::atomic<int> g_starts { 0 };
// Each thread has its own last error. A successful call does not reset it, and WSAStartup returns
// its errors without storing them here.
thread_local int t_socketError = 0;

int failed(int error)
{
    t_socketError = error;
    return SOCKET_ERROR;
}

} // namespace

int WSAStartup(WORD version, LPWSADATA data)
{
    if (data == nullptr) return WSAEFAULT;
    // The low byte is the major version, the high byte the minor: 0x0101 asks for 1.1 and is
    // refused, while 2.2 and higher are accepted and answered with 2.2.
    BYTE major = static_cast<BYTE>(version & 0xFF);
    BYTE minor = static_cast<BYTE>(version >> 8);
    if (major < 2 || (major == 2 && minor < 2)) return WSAVERNOTSUPPORTED;
    std::memset(data, 0, sizeof *data);
    data->wVersion = MAKEWORD(2, 2);
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "sockets 2.2");
    std::strcpy(data->szSystemStatus, "running");
    ++g_starts;
    return 0;
}

int WSACleanup()
{
    int starts = g_starts.load();
    // A failed exchange reloads starts, so the count cannot fall below zero. If two threads clean
    // up one start, one takes it to 0 and the other sees 0 and fails.
    while (starts > 0 && !g_starts.compare_exchange_weak(starts, starts - 1)) {
    }
    if (starts <= 0) return failed(WSANOTINITIALISED);
    return 0;
}

int WSAGetLastError()
{
    return t_socketError;
}

int WSALookupServiceBeginW(LPWSAQUERYSETW restrictions, DWORD controlFlags, HANDLE* lookup)
{
    if (g_starts.load() <= 0) return failed(WSANOTINITIALISED);
    if (!restrictions || !lookup || (controlFlags & LUP_RES_SERVICE) == 0) return failed(WSAEINVAL);
    int error = 0;
    *lookup = ServiceLookup::begin(*restrictions, error);
    return *lookup ? 0 : failed(error);
}

int WSALookupServiceNextW(HANDLE lookup, DWORD, LPDWORD bufferLength, LPWSAQUERYSETW results)
{
    // The shared pointer keeps the lookup alive during this call even if another thread ends it.
    std::shared_ptr<ServiceLookup> object = lookupObjectAs<ServiceLookup>(lookup);
    if (!object || !bufferLength) return failed(WSAEINVAL);
    int error = object->next(*bufferLength, results);
    return error == 0 ? 0 : failed(error);
}

int WSALookupServiceEnd(HANDLE lookup)
{
    // Checked first, so a handle of another kind is refused and stays open.
    if (!lookupObjectAs<ServiceLookup>(lookup)) return failed(WSAEINVAL);
    HandleTable::remove(lookup);
    return 0;
}
