/*
 * Serves reads from a block of memory through the stream interface. createMemoryStream attaches
 * the block and hands the stream out with its initial reference; Read and Seek then share one
 * position under the lock. The destructor does not free the block: the base class's last Release
 * calls close first, and that does.
 */
#include "framework/base/MemoryStream.h"
#include "framework/base/CriticalSectionLock.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

} // namespace

HRESULT createMemoryStream(const void* data, ULONG size, IStream** stream, bool ownsBuffer)
{
    if (stream == nullptr) return E_INVALIDARG;
    *stream = nullptr;
    // Refused before a stream exists, so the caller still has to free its buffer.
    if (data == nullptr) return E_FAIL;
    auto* made = new (std::nothrow) MemoryStream;
    if (made == nullptr) return E_FAIL;
    made->setBuffer(data, size, ownsBuffer);
    *stream = made;
    return S_OK;
}

MemoryStream::MemoryStream()
{
    InitializeCriticalSection(&m_lock);
}

MemoryStream::~MemoryStream()
{
    DeleteCriticalSection(&m_lock);
}

HRESULT MemoryStream::setBuffer(const void* data, ULONG size, bool ownsBuffer)
{
    m_ownsBuffer = ownsBuffer;
    if (data == nullptr) return E_FAIL;
    CriticalSectionLock lock(m_lock);
    m_data = static_cast<const BYTE*>(data);
    m_size = size;
    return S_OK;
}

HRESULT MemoryStream::Read(void* buffer, ULONG count, ULONG* countRead)
{
    CriticalSectionLock lock(m_lock);
    if (countRead) *countRead = 0;
    if (m_data == nullptr) return E_FAIL;
    // The position never exceeds the size, so the subtraction cannot wrap. With size 10 and
    // position 8, a request for 5 bytes yields 2; at the end it yields 0 and still S_OK.
    ULONG transferred = std::min(count, m_size - m_position);
    if (buffer == nullptr) return E_INVALIDARG;
    std::memcpy(buffer, m_data + m_position, transferred);
    m_position += transferred;
    if (countRead) *countRead = transferred;
    return S_OK;
}

HRESULT MemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    CriticalSectionLock lock(m_lock);
    // Backward moves rely on unsigned wrap-around: from position 10, a move of -4 is 0xFFFFFFFC
    // and lands on 6. From position 2 it lands on 0xFFFFFFFE, which the size check below refuses.
    auto offset = static_cast<ULONG>(move.u.LowPart);
    ULONG position;
    switch (origin) {
    case STREAM_SEEK_SET:
        position = offset;
        break;
    case STREAM_SEEK_CUR:
        position = m_position + offset;
        break;
    case STREAM_SEEK_END:
        position = m_size + offset;
        break;
    default:
        return STG_E_INVALIDFUNCTION;
    }
    if (position >= m_size) return STG_E_INVALIDFUNCTION;
    m_position = position;
    if (newPosition) newPosition->QuadPart = position;
    return S_OK;
}

HRESULT MemoryStream::close()
{
    CriticalSectionLock lock(m_lock);
    if (m_ownsBuffer) {
        delete[] m_data;
        m_data = nullptr;
    }
    m_size = 0;
    m_position = 0;
    return S_OK;
}
