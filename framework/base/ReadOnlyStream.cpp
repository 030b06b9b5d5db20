/*
 * Supplies what the concrete streams have in common, leaving Read, Seek and close to them. A
 * stream starts with one reference, which belongs to its creator, and QueryInterface adds another
 * for each pointer it hands out, so each needs its own Release.
 */
#include "framework/base/ReadOnlyStream.h"

HRESULT ReadOnlyStream::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IStream) && !IsEqualIID(iid, IID_ISequentialStream)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IStream*>(this);
    return S_OK;
}

ULONG ReadOnlyStream::AddRef()
{
    return ++m_references;
}

ULONG ReadOnlyStream::Release()
{
    if (--m_references != 0) return m_references;
    // This has to come before the deletion: once the base destructor runs, a virtual call no
    // longer reaches the derived class's close.
    close();
    delete this;
    return 0;
}

HRESULT ReadOnlyStream::Write(const void*, ULONG, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT ReadOnlyStream::SetSize(ULARGE_INTEGER)
{
    return E_NOTIMPL;
}

HRESULT ReadOnlyStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT ReadOnlyStream::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT ReadOnlyStream::Revert()
{
    return E_NOTIMPL;
}

HRESULT ReadOnlyStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT ReadOnlyStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT ReadOnlyStream::Stat(STATSTG*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT ReadOnlyStream::Clone(IStream**)
{
    return E_NOTIMPL;
}
