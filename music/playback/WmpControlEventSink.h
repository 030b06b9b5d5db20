// The event sink of the media player control, the first base of its host.
#pragma once

#include <platform/comdispatch.h>

class WmpControlEventSink : public IDispatch {
public:
    // Answers only the control's event interface; the host's lifetime is its own, so nothing is counted.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override;

protected:
    virtual void onPlayStateChange(LONG state) = 0;
    ~WmpControlEventSink() = default;
};
