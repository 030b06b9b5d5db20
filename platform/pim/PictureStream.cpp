/*
 * Serves a shared, constant byte vector through the IStream interface, with a read position of its
 * own for each stream. Read and CopyTo take bytes from that position and move it on, Seek sets it,
 * and Clone makes a second stream over the same vector. Calls that would change or lock the bytes
 * are refused with STG_E_INVALIDFUNCTION. The position may lie beyond the end, so the reading
 * calls clamp it before they work out what is left.
 */
#include "pim/PictureStream.h"

#include <algorithm>
#include <cstring>

namespace velmora::platform {

IStream* PictureStream::create(std::shared_ptr<const std::vector<BYTE>> bytes)
{
    // Gives null when memory runs out, so the caller has to check the result.
    return new (std::nothrow) PictureStream(std::move(bytes));
}

HRESULT PictureStream::Read(void* buffer, ULONG count, ULONG* countRead)
{
    if (!buffer && count > 0) return E_POINTER;
    // Seek accepts targets past the end. Clamping keeps the unsigned subtraction from wrapping:
    // with 10 bytes and position 15 it gives 10 - 10 = 0 bytes left.
    size_t available = m_bytes->size() - std::min(m_position, m_bytes->size());
    size_t copied = std::min<size_t>(count, available);
    // With nothing to copy the buffer may be null and the position may be past the end, so neither
    // pointer is touched.
    if (copied > 0) std::memcpy(buffer, m_bytes->data() + m_position, copied);
    m_position += copied;
    if (countRead) *countRead = static_cast<ULONG>(copied);
    // A short read is S_FALSE, not an error: asking for 8 bytes with 3 left copies 3. Asking for 0
    // bytes gives S_OK even at the end.
    return copied == count ? S_OK : S_FALSE;
}

HRESULT PictureStream::Write(const void*, ULONG, ULONG* countWritten)
{
    if (countWritten) *countWritten = 0;
    return STG_E_INVALIDFUNCTION;
}

HRESULT PictureStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition)
{
    LONGLONG base = 0;
    if (origin == STREAM_SEEK_CUR)
        base = static_cast<LONGLONG>(m_position);
    else if (origin == STREAM_SEEK_END)
        base = static_cast<LONGLONG>(m_bytes->size());
    else if (origin != STREAM_SEEK_SET)
        return STG_E_INVALIDFUNCTION;
    LONGLONG target = base + move.QuadPart;
    // A refused seek returns before the position is assigned, so the stream stays where it was.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<size_t>(target);
    if (newPosition) newPosition->QuadPart = static_cast<ULONGLONG>(target);
    return S_OK;
}

HRESULT PictureStream::SetSize(ULARGE_INTEGER)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT PictureStream::CopyTo(
    IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* countRead, ULARGE_INTEGER* countWritten)
{
    if (!target) return E_POINTER;
    size_t available = m_bytes->size() - std::min(m_position, m_bytes->size());
    // A count larger than the rest of the stream is cut to the rest, so callers can pass a huge
    // count to copy up to the end.
    size_t copied = static_cast<size_t>(std::min<ULONGLONG>(count.QuadPart, available));
    ULONG written = 0;
    HRESULT result
        = copied == 0 ? S_OK : target->Write(m_bytes->data() + m_position, static_cast<ULONG>(copied), &written);
    m_position += copied;
    if (countRead) countRead->QuadPart = copied;
    if (countWritten) countWritten->QuadPart = written;
    // Success codes other than S_OK from the target are folded into S_OK; failures are passed on
    // as they came.
    return FAILED(result) ? result : S_OK;
}

HRESULT PictureStream::Commit(DWORD)
{
    // Nothing is ever buffered or changed, so commit and revert succeed without work.
    return S_OK;
}

HRESULT PictureStream::Revert()
{
    return S_OK;
}

HRESULT PictureStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT PictureStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return STG_E_INVALIDFUNCTION;
}

HRESULT PictureStream::Stat(STATSTG* status, DWORD)
{
    if (!status) return E_POINTER;
    *status = STATSTG {};
    // The structure was zeroed just before, so the name stays null whatever the flags ask for, and
    // the caller has no string to free.
    status->type = STGTY_STREAM;
    status->cbSize.QuadPart = m_bytes->size();
    status->grfMode = STGM_READ;
    return S_OK;
}

HRESULT PictureStream::Clone(IStream** copy)
{
    if (!copy) return E_POINTER;
    PictureStream* clone = new (std::nothrow) PictureStream(m_bytes);
    if (!clone) return E_OUTOFMEMORY;
    // The clone starts at the same place, but from then on the two positions move independently.
    clone->m_position = m_position;
    *copy = clone;
    return S_OK;
}

} // namespace velmora::platform
