/*
 * Reads a stream or a file to its end into a byte vector. Both entry points share readChunks,
 * which grows the vector chunk by chunk and enforces the size budget; they supply only the read
 * step and its error code.
 */
#include "imaging/ImageSource.h"

#include "imaging/DecodeLimits.h"
#include "platform/files.h"
#include "platform/kernel.h"

#include <algorithm>

namespace velmora::platform {

namespace {

constexpr ULONG chunkBytes = 64 * 1024;

// Closes the file on every way out of readFile, also when growing the vector throws.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~FileHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Grows bytes by one chunk and lets read fill it; read reports how much it wrote, 0 at the end.
template <typename Read> HRESULT readChunks(std::vector<BYTE>& bytes, Read read)
{
    bytes.clear();
    for (;;) {
        std::size_t used = bytes.size();
        if (used >= maximumEncodedBytes + 1) return E_OUTOFMEMORY;
        // One byte beyond the budget may be read, to tell an input that just fits from a longer
        // one. With 67108864 bytes held, wanted is 1: reading 0 bytes ends in success, reading 1
        // fails on the next round.
        ULONG wanted = static_cast<ULONG>(std::min<std::size_t>(chunkBytes, maximumEncodedBytes + 1 - used));
        bytes.resize(used + wanted);
        ULONG got = 0;
        HRESULT result = read(bytes.data() + used, wanted, &got);
        // A short read is not the end, only an empty one is. The min keeps a count larger than
        // wanted from adding bytes that were not read.
        bytes.resize(used + std::min(got, wanted));
        if (FAILED(result)) return result;
        if (got == 0) return bytes.size() > maximumEncodedBytes ? E_OUTOFMEMORY : S_OK;
    }
}

} // namespace

HRESULT ImageSource::readStream(IStream* stream, std::vector<BYTE>& bytes)
{
    return readChunks(
        bytes, [stream](BYTE* target, ULONG wanted, ULONG* got) { return stream->Read(target, wanted, got); });
}

HRESULT ImageSource::readFile(LPCWSTR fileName, std::vector<BYTE>& bytes)
{
    FileHandle file(
        CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    return readChunks(bytes, [&file](BYTE* target, ULONG wanted, ULONG* got) {
        DWORD read = 0;
        BOOL done = ReadFile(file.get(), target, wanted, &read, nullptr);
        *got = read;
        return done ? S_OK : HRESULT_FROM_WIN32(GetLastError());
    });
}

} // namespace velmora::platform
