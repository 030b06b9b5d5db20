/*
 * Serves a file through the stream interface over one Win32 handle. createFileStream makes the
 * object and opens it; Read, Seek and Stat then share the handle's own file position. m_open tells
 * them whether the handle may still be used after close.
 */
#include "framework/base/FileStream.h"

#include <cstring>
#include <new>
#include <platform/files.h>
#include <platform/kernel.h>

HRESULT createFileStream(LPCWSTR path, IStream** stream)
{
    if (stream == nullptr) return E_INVALIDARG;
    *stream = nullptr;
    auto* made = new (std::nothrow) FileStream;
    if (made == nullptr) return E_FAIL;
    if (FAILED(made->open(path))) {
        // Gives up the stream's one reference instead of handing out an unopened stream.
        made->Release();
        return E_FAIL;
    }
    *stream = made;
    return S_OK;
}

HRESULT FileStream::open(LPCWSTR path)
{
    // A second open on an open stream is refused, as it would overwrite the handle and leak it.
    if (m_open || path == nullptr) return E_FAIL;
    HANDLE handle
        = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return E_FAIL;
    m_handle = handle;
    m_open = true;
    m_size = GetFileSize(m_handle, nullptr);
    return S_OK;
}

HRESULT FileStream::Read(void* buffer, ULONG count, ULONG* countRead)
{
    DWORD read = 0;
    HRESULT result = S_OK;
    if (m_open && !ReadFile(m_handle, buffer, count, &read, nullptr)) result = E_FAIL;
    if (countRead) *countRead = read;
    return result;
}

HRESULT FileStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    if (!m_open) return S_OK;
    LARGE_INTEGER position {};
    if (!SetFilePointerEx(m_handle, move, &position, origin)) return E_FAIL;
    if (newPosition) newPosition->QuadPart = static_cast<ULONGLONG>(position.QuadPart);
    return S_OK;
}

HRESULT FileStream::Stat(STATSTG* status, DWORD)
{
    if (status == nullptr) return E_INVALIDARG;
    std::memset(status, 0, sizeof *status);
    status->cbSize.QuadPart = m_size;
    LARGE_INTEGER position {};
    // A move by zero from the current position reports the position without changing it.
    if (m_open && SetFilePointerEx(m_handle, LARGE_INTEGER {}, &position, FILE_CURRENT))
        status->reserved = static_cast<DWORD>(position.QuadPart);
    return S_OK;
}

HRESULT FileStream::close()
{
    HRESULT result = S_OK;
    // The handle is reset below, so a repeated close skips CloseHandle and succeeds.
    if (m_handle != INVALID_HANDLE_VALUE && !CloseHandle(m_handle)) result = E_FAIL;
    m_handle = INVALID_HANDLE_VALUE;
    m_open = false;
    return result;
}
