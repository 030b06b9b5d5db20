// A read-only stream over a file.
#pragma once

#include "framework/base/ReadOnlyStream.h"

#include <platform/types.h>

class FileStream : public ReadOnlyStream {
public:
    // After close: 0 bytes and success.
    HRESULT Read(void* buffer, ULONG count, ULONG* countRead) override;
    // A 64-bit move from the origin (STREAM_SEEK_SET, _CUR, _END); after close: success and nothing else.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    // The size and, in the record's last member, the current position; never a name.
    HRESULT Stat(STATSTG* status, DWORD statFlags) override;
    HRESULT close() override;

private:
    friend HRESULT createFileStream(LPCWSTR path, IStream** stream);

    FileStream() = default;
    HRESULT open(LPCWSTR path);

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_open = false;
    DWORD m_size = 0;
};

// 0 and a stream with one reference; E_INVALIDARG without an out pointer; E_FAIL (and null) when the file
// cannot be opened.
HRESULT createFileStream(LPCWSTR path, IStream** stream);
