// A read-only stream over bytes the caller supplies.
#pragma once

#include "framework/base/ReadOnlyStream.h"

#include <platform/kernel.h>

class MemoryStream : public ReadOnlyStream {
public:
    // Reads clamp to what remains; without data E_FAIL, without a destination E_INVALIDARG.
    HRESULT Read(void* buffer, ULONG count, ULONG* countRead) override;
    // 32-bit positions; the new position must lie below the size (the end itself is refused), otherwise, and
    // for an unknown origin, STG_E_INVALIDFUNCTION and the position stays.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT close() override;

private:
    friend HRESULT createMemoryStream(const void* data, ULONG size, IStream** stream, bool ownsBuffer);

    MemoryStream();
    ~MemoryStream() override;
    HRESULT setBuffer(const void* data, ULONG size, bool ownsBuffer);

    const BYTE* m_data = nullptr;
    ULONG m_size = 0;
    ULONG m_position = 0;
    CRITICAL_SECTION m_lock;
    bool m_ownsBuffer = false;
};

// 0 and a stream with one reference at position 0; E_INVALIDARG without an out pointer; E_FAIL without data.
// An owned buffer comes from new BYTE[] and is freed with delete[] when the stream closes.
HRESULT createMemoryStream(const void* data, ULONG size, IStream** stream, bool ownsBuffer);
