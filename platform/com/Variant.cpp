// Clearing and copying VARIANT values.
#include "com/VariantTypes.h"
#include "platform/comdispatch.h"

namespace {

// The types a variant can hold by value here; an array or an unknown type is refused.
bool isSupportedValueType(VARTYPE type)
{
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_ERROR:
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace velmora::platform {

// VT_VARIANT is accepted only by reference, while VT_EMPTY and VT_NULL are accepted only by value,
// having nothing to point at. Thus VT_BYREF | VT_I4 passes and a plain VT_VARIANT fails.
bool isSupportedVariantType(VARTYPE type)
{
    if ((type & VT_BYREF) == 0) return isSupportedValueType(type);
    VARTYPE target = type & ~VT_BYREF;
    return target == VT_VARIANT || (target != VT_EMPTY && target != VT_NULL && isSupportedValueType(target));
}

} // namespace velmora::platform

void VariantInit(VARIANTARG* value)
{
    if (!value) return;
    value->vt = VT_EMPTY;
    value->wReserved1 = value->wReserved2 = value->wReserved3 = 0;
    // The pointer members share this storage, so they become null too. VariantChangeType relies on
    // that when it clears a half-built result.
    value->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* value)
{
    if (!value) return E_INVALIDARG;
    // An unsupported type leaves the variant untouched, so the caller still has whatever it held.
    if (!velmora::platform::isSupportedVariantType(value->vt)) return DISP_E_BADVARTYPE;
    // With VT_BYREF set the type matches none of these cases, so what a reference points at is not
    // freed; only the variant is reset.
    switch (value->vt) {
    case VT_BSTR:
        SysFreeString(value->bstrVal);
        break;
    case VT_UNKNOWN:
        if (value->punkVal) value->punkVal->Release();
        break;
    case VT_DISPATCH:
        if (value->pdispVal) value->pdispVal->Release();
        break;
    default:
        break;
    }
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source)
{
    if (!target || !source) return E_INVALIDARG;
    if (target == source) return S_OK;
    if (!velmora::platform::isSupportedVariantType(source->vt)) return DISP_E_BADVARTYPE;
    // The duplicate is completed in a local, so a failed text allocation leaves the target as it
    // was. A by-reference source is copied as the same pointer.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
    // The new reference is taken before the target lets go of its own, which may be to the same object.
    if (copy.vt == VT_UNKNOWN && copy.punkVal) copy.punkVal->AddRef();
    if (copy.vt == VT_DISPATCH && copy.pdispVal) copy.pdispVal->AddRef();
    HRESULT cleared = VariantClear(target);
    if (FAILED(cleared)) {
        // The target could not be cleared, so the text or reference just taken for the copy is
        // given back.
        VariantClear(&copy);
        return cleared;
    }
    *target = copy;
    return S_OK;
}
