// Small objects the COM tests drive: each counts its destructions, so a test sees an object go exactly once.
#pragma once

#include "platform/comconnection.h"

#include <atomic>
#include <vector>

namespace velmora::test {

// An outgoing dispatch interface of our own, which sinks answer through findExtraInterface.
DEFINE_GUID(DIID_TestEvents, 0x6A1D0C42, 0x93B1, 0x4F0E, 0x8C, 0x55, 0x1B, 0x2E, 0x7A, 0x90, 0x33, 0x01);
DEFINE_GUID(CLSID_TestStream, 0x6A1D0C42, 0x93B1, 0x4F0E, 0x8C, 0x55, 0x1B, 0x2E, 0x7A, 0x90, 0x33, 0x02);

inline std::atomic<int> s_destroyed { 0 };

// A stream that only counts; the COM core, not the stream, is what these tests look at.
class CountedStream : public platform::ComObject<IStream> {
public:
    ~CountedStream() override { ++s_destroyed; }

    HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};

// An event sink that records the member and first argument of every Invoke.
class RecordingSink : public platform::ComObject<IDispatch> {
public:
    struct Call {
        DISPID member;
        LONG argument;
    };

    ~RecordingSink() override { ++s_destroyed; }

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*, UINT*) override
    {
        VARIANT argument;
        VariantInit(&argument);
        LONG value = -1;
        if (parameters->cArgs > 0 && SUCCEEDED(VariantChangeType(&argument, &parameters->rgvarg[0], 0, VT_I4))) {
            value = argument.lVal;
        }
        calls.push_back({ member, value });
        return S_OK;
    }

    std::vector<Call> calls;

protected:
    void* findExtraInterface(REFIID iid) override
    {
        return iid == DIID_TestEvents ? static_cast<IDispatch*>(this) : nullptr;
    }
};

} // namespace velmora::test
