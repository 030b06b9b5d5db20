/*
 * Receives the media player control's events through IDispatch and passes play state changes on to
 * the host's onPlayStateChange. The other events it knows are accepted without effect, and an
 * unknown number gets DISP_E_MEMBERNOTFOUND.
 */
#include "music/playback/WmpControlEventSink.h"

#include <platform/wmp.h>

namespace {

// The control's other events, which the host hears and ignores.
bool isIgnoredEvent(DISPID member)
{
    return member == 5001 || member == 5002 || member == 5102 || (member >= 5201 && member <= 5204) || member == 5301
        || (member >= 5401 && member <= 5403) || member == 5501 || member == 5601 || member == 5701
        || (member >= 5801 && member <= 5812) || (member >= 5818 && member <= 5823) || (member >= 6501 && member <= 6512);
}

} // namespace

HRESULT WmpControlEventSink::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid != DIID__WMPOCXEvents) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IDispatch*>(this);
    return S_OK;
}

HRESULT WmpControlEventSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                    UINT*)
{
    if (!parameters) return E_POINTER;
    if (parameters->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (member == DISPID_WMPCOREEVENT_PLAYSTATECHANGE) {
        if (parameters->cArgs < 1 || !parameters->rgvarg) return DISP_E_BADPARAMCOUNT;
        // IDispatch passes arguments in reverse order, so the first argument of the event is the
        // last element: with one argument that is index 0, with three it is index 2. The count
        // check above keeps this index from wrapping below zero.
        const VARIANTARG& state = parameters->rgvarg[parameters->cArgs - 1];
        if (state.vt != VT_I4) return DISP_E_TYPEMISMATCH;
        onPlayStateChange(state.lVal);
        return S_OK;
    }
    return isIgnoredEvent(member) ? S_OK : DISP_E_MEMBERNOTFOUND;
}
