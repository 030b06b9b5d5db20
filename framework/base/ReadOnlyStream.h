// The common base of the framework's read-only streams: reference counting, the interface query, and a
// refusal (E_NOTIMPL) of every writing, locking, copying and cloning operation.
#pragma once

#include <platform/com.h>

class ReadOnlyStream : public IStream {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    // The count is not guarded: a stream is used by one thread at a time.
    ULONG AddRef() override;
    // The last release closes the stream and frees it.
    ULONG Release() override;

    HRESULT Write(const void* buffer, ULONG count, ULONG* countWritten) override;
    HRESULT SetSize(ULARGE_INTEGER newSize) override;
    HRESULT CopyTo(
        IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* countRead, ULARGE_INTEGER* countWritten) override;
    HRESULT Commit(DWORD commitFlags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    HRESULT Stat(STATSTG* status, DWORD statFlags) override;
    HRESULT Clone(IStream** copy) override;

    virtual HRESULT close() = 0;

protected:
    ReadOnlyStream() = default;
    virtual ~ReadOnlyStream() = default;

private:
    ULONG m_references = 1;
};
