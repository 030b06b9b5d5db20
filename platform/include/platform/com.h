// The component object core: identifiers, IUnknown, class factories, streams, the class table.
#pragma once

#include "platform/types.h"

#include <cstring>

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;

inline bool IsEqualGUID(REFGUID first, REFGUID second)
{
    return std::memcmp(&first, &second, sizeof(GUID)) == 0;
}
inline bool IsEqualIID(REFIID first, REFIID second)
{
    return IsEqualGUID(first, second);
}
inline bool IsEqualCLSID(REFCLSID first, REFCLSID second)
{
    return IsEqualGUID(first, second);
}
inline bool operator==(const GUID& first, const GUID& second)
{
    return IsEqualGUID(first, second);
}

// Identifiers are compared by value, so one constant per translation unit is all a header needs.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                                                   \
    inline constexpr GUID name = { l, w1, w2, { b1, b2, b3, b4, b5, b6, b7, b8 } }

DEFINE_GUID(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(IID_NULL, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(CLSID_NULL, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IStream, 0x0000000C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_ISequentialStream, 0x0C733A30, 0x2A1C, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D);

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// Interfaces carry no destructor of their own so that their slots start with QueryInterface; an object is
// destroyed by its own Release. Each interface names its identifier and the interface it extends, which lets
// velmora::platform::ComObject answer QueryInterface (platform/comobject.h).
struct IUnknown {
    static constexpr const IID& interfaceId = IID_IUnknown;
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
    static constexpr const IID& interfaceId = IID_IClassFactory;
    using BaseInterface = IUnknown;
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

struct ISequentialStream : IUnknown {
    static constexpr const IID& interfaceId = IID_ISequentialStream;
    using BaseInterface = IUnknown;
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* countRead) = 0;
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* countWritten) = 0;
};

#define STREAM_SEEK_SET 0u
#define STREAM_SEEK_CUR 1u
#define STREAM_SEEK_END 2u

#define STGTY_STORAGE 1u
#define STGTY_STREAM 2u
#define STGTY_LOCKBYTES 3u
#define STGTY_PROPERTY 4u

#define STATFLAG_DEFAULT 0u
#define STATFLAG_NONAME 1u
#define STATFLAG_NOOPEN 2u

#define LOCK_WRITE 1u
#define LOCK_EXCLUSIVE 2u
#define LOCK_ONLYONCE 4u

#define STGC_DEFAULT 0u

#define STGM_READ 0x00000000u
#define STGM_WRITE 0x00000001u
#define STGM_READWRITE 0x00000002u
#define STGM_SHARE_DENY_NONE 0x00000040u
#define STGM_SHARE_DENY_READ 0x00000030u
#define STGM_SHARE_DENY_WRITE 0x00000020u
#define STGM_SHARE_EXCLUSIVE 0x00000010u

struct STATSTG {
    LPOLESTR pwcsName; // allocated with CoTaskMemAlloc unless STATFLAG_NONAME was asked
    DWORD type; // STGTY_*
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

struct IStream : ISequentialStream {
    static constexpr const IID& interfaceId = IID_IStream;
    using BaseInterface = ISequentialStream;
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT CopyTo(
        IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* countRead, ULARGE_INTEGER* countWritten)
        = 0;
    virtual HRESULT Commit(DWORD commitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* status, DWORD statFlags) = 0;
    virtual HRESULT Clone(IStream** copy) = 0;
};
using LPSTREAM = IStream*;

// Apartments. A thread keeps one mode from its first successful CoInitializeEx to its last CoUninitialize.
#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_DISABLE_OLE1DDE 0x4u
#define COINIT_SPEED_OVER_MEMORY 0x8u

VELMORA_PLATFORM_API HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
VELMORA_PLATFORM_API void CoUninitialize();

// Every class of this platform is an in-process server.
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

VELMORA_PLATFORM_API HRESULT CoCreateInstance(
    REFCLSID classId, IUnknown* outer, DWORD classContext, REFIID iid, LPVOID* object);
VELMORA_PLATFORM_API HRESULT CoGetClassObject(
    REFCLSID classId, DWORD classContext, LPVOID serverInfo, REFIID iid, LPVOID* object);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", hexadecimal digits in either case.
VELMORA_PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID classId);
VELMORA_PLATFORM_API HRESULT IIDFromString(LPCOLESTR text, LPIID iid);
// Writes the braced text in upper case; returns the characters written with the terminator, or 0 when the
// buffer holds fewer than 39.
VELMORA_PLATFORM_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int bufferSize);

VELMORA_PLATFORM_API LPVOID CoTaskMemAlloc(SIZE_T bytes);
VELMORA_PLATFORM_API void CoTaskMemFree(LPVOID memory);

namespace velmora::platform {

// Makes a new object of one class for the asked interface; aggregation is never offered.
using ComClassCreator = HRESULT (*)(REFIID iid, void** object);

// Each area adds its classes to the process's one table; a later registration of the same class replaces the
// earlier one (S_FALSE). Both calls may come from any thread.
VELMORA_PLATFORM_API HRESULT registerComClass(REFCLSID classId, ComClassCreator creator);
// S_FALSE when the class was not registered.
VELMORA_PLATFORM_API HRESULT unregisterComClass(REFCLSID classId);

} // namespace velmora::platform
