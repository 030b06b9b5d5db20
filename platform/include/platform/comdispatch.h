// Automation basics: BSTR texts, VARIANT values and IDispatch.
#pragma once

#include "platform/com.h"

using FLOAT = float;
using DOUBLE = double;
using SCODE = LONG;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;

#define DISP_E_BADVARTYPE static_cast<HRESULT>(0x80020008)
#define DISP_E_NONAMEDARGS static_cast<HRESULT>(0x80020007)
#define DISP_E_EXCEPTION static_cast<HRESULT>(0x80020009)
#define DISP_E_OVERFLOW static_cast<HRESULT>(0x8002000A)

// A BSTR points at its first character; the 32-bit byte length sits just before it and a terminator after
// the last character. Characters are wchar_t and so 32 bits wide here: SysStringByteLen is four times
// SysStringLen. A null BSTR is an empty text.
using BSTR = OLECHAR*;

// A null source gives a null BSTR.
VELMORA_PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
// Copies length characters, embedded zeros included; a null source gives length zeros.
VELMORA_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
VELMORA_PLATFORM_API void SysFreeString(BSTR text);
VELMORA_PLATFORM_API UINT SysStringLen(BSTR text);
VELMORA_PLATFORM_API UINT SysStringByteLen(BSTR text);
// Replaces *text with a new copy; FALSE (and *text kept) when memory runs out.
VELMORA_PLATFORM_API BOOL SysReAllocString(BSTR* text, const OLECHAR* source);
VELMORA_PLATFORM_API BOOL SysReAllocStringLen(BSTR* text, const OLECHAR* source, UINT length);

struct IDispatch;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

#define VARIANT_TRUE static_cast<VARIANT_BOOL>(-1)
#define VARIANT_FALSE static_cast<VARIANT_BOOL>(0)

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) (((v)->vt & VT_BYREF) != 0)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_UI4(v) ((v)->ulVal)
#define V_I8(v) ((v)->llVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)

// Conversion flags of VariantChangeType. The value property of an object is never read, and booleans become
// "True"/"False" only with VARIANT_ALPHABOOL ("-1"/"0" otherwise). Numbers are written and read with '.' as
// the decimal point, whatever the process locale.
#define VARIANT_NOVALUEPROP 0x01u
#define VARIANT_ALPHABOOL 0x02u
#define VARIANT_NOUSEROVERRIDE 0x04u
#define VARIANT_LOCALBOOL 0x10u

VELMORA_PLATFORM_API void VariantInit(VARIANTARG* value);
// Frees a BSTR, releases an interface and leaves VT_EMPTY; values held by reference are not the variant's.
VELMORA_PLATFORM_API HRESULT VariantClear(VARIANTARG* value);
// A deep copy: a new BSTR, one more reference on an interface. The target is cleared first.
VELMORA_PLATFORM_API HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source);
// Target and source may be the same variant; on failure the target is left as it was.
VELMORA_PLATFORM_API HRESULT VariantChangeType(
    VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE type);

DEFINE_GUID(IID_IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)

#define DISPATCH_METHOD 0x1u
#define DISPATCH_PROPERTYGET 0x2u
#define DISPATCH_PROPERTYPUT 0x4u
#define DISPATCH_PROPERTYPUTREF 0x8u

#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u

// Arguments come last first: rgvarg[0] is the last argument.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO* info);
    SCODE scode;
};

// Type information is not offered by this platform; GetTypeInfo answers E_NOTIMPL.
struct ITypeInfo;

struct IDispatch : IUnknown {
    static constexpr const IID& interfaceId = IID_IDispatch;
    using BaseInterface = IUnknown;
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID reserved, LPOLESTR* names, UINT nameCount, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags, DISPPARAMS* parameters,
        VARIANT* result, EXCEPINFO* exception, UINT* argumentError)
        = 0;
};
using LPDISPATCH = IDispatch*;
