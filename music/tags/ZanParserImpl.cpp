/*
 * Gives the tag parsers one way to read bytes, whether they come from a file, a memory block or
 * another parser's open source. After open(), readAt() checks the range and then copies from
 * memory or goes through readFromFile(), which serves small reads from a cached block. A parser
 * built on another one forwards its reads and size queries there and neither opens nor closes
 * anything itself.
 */
#include "music/tags/ZanParserImpl.h"

#include <algorithm>
#include <cstring>
#include <platform/kernel.h>

// A null path becomes an empty one, which canParse() refuses.
ZanParserImpl::ZanParserImpl(const wchar_t* path)
    : m_path(path ? path : L"")
{
}

// The bytes are not copied, so they must outlive the parser.
ZanParserImpl::ZanParserImpl(const BYTE* data, size_t size)
    : m_memoryData(data)
    , m_memorySize(data ? size : 0)
    , m_memoryMode(true)
{
}

// The source must outlive this parser and be open before it reads. Path and memory fields are
// copied so that canParse() answers as it does for the source; the file handle is not.
ZanParserImpl::ZanParserImpl(ZanParserImpl& source)
    : m_path(source.m_path)
    , m_memoryData(source.m_memoryData)
    , m_memorySize(source.m_memorySize)
    , m_memoryMode(source.m_memoryMode)
    , m_source(&source)
{
}

ZanParserImpl::~ZanParserImpl()
{
    close();
}

bool ZanParserImpl::canParse(const MediaTagInfo* record) const
{
    return record && (m_memoryMode ? m_memoryData != nullptr : !m_path.empty());
}

HRESULT ZanParserImpl::open()
{
    if (m_source) return m_source->isOpen() ? S_OK : E_INVALIDARG;
    if (m_memoryMode) return m_memoryData ? S_OK : E_INVALIDARG;
    // A second open() would otherwise leak the first handle and could serve bytes from the old
    // window.
    close();
    // Writers are not let in while the handle is open, so the size taken once below stays valid
    // for the range checks.
    m_file = CreateFileW(
        m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // The range covers the platform's sharing and lock violations, so a caller can tell a file
        // in use from one that cannot be opened.
        return error >= ERROR_WRITE_FAULT && error <= ERROR_LOCK_VIOLATION ? kTagFileLocked : E_INVALIDARG;
    }
    LARGE_INTEGER fileSize;
    if (!GetFileSizeEx(m_file, &fileSize)) {
        close();
        return E_INVALIDARG;
    }
    m_fileSize = static_cast<ULONGLONG>(fileSize.QuadPart);
    return S_OK;
}

void ZanParserImpl::close()
{
    // The handle belongs to the source, which may go on reading after this parser is destroyed.
    if (m_source) return;
    m_window.clear();
    m_fileSize = 0;
    if (m_file == INVALID_HANDLE_VALUE) return;
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

bool ZanParserImpl::isOpen() const
{
    if (m_source) return m_source->isOpen();
    return m_memoryMode ? m_memoryData != nullptr : m_file != INVALID_HANDLE_VALUE;
}

// Delivers exactly count bytes or fails; there are no short reads. With FILE_END the offset is 0
// or negative: -128 in a file of 1000 bytes starts at 872.
HRESULT ZanParserImpl::readAt(void* buffer, DWORD count, LONGLONG offset, DWORD origin)
{
    if (m_source) return m_source->readAt(buffer, count, offset, origin);
    if (!buffer || !isOpen()) return E_INVALIDARG;
    ULONGLONG total = m_memoryMode ? m_memorySize : m_fileSize;
    ULONGLONG start;
    if (origin == FILE_BEGIN && offset >= 0)
        start = static_cast<ULONGLONG>(offset);
    else if (origin == FILE_END && offset <= 0 && 0 - static_cast<ULONGLONG>(offset) <= total)
        start = total - (0 - static_cast<ULONGLONG>(offset));
    else
        return E_INVALIDARG;
    // Comparing with total - start avoids the overflow that start + count could have.
    if (start > total || count > total - start) return E_INVALIDARG;
    if (count == 0) return S_OK;
    if (!m_memoryMode) return readFromFile(buffer, count, start);
    std::memcpy(buffer, m_memoryData + start, count);
    return S_OK;
}

HRESULT ZanParserImpl::readFromFile(void* buffer, DWORD count, ULONGLONG start)
{
    // One block of a few pages, aligned so that reads start on a page: a walk over headers costs one system read
    // per block instead of a seek and a read per header. Reads of a kilobyte or more (whole tags, the MP3 frame
    // samples spread over the file) gain nothing from it and go straight to the file.
    constexpr ULONGLONG kWindowSize = 16 * 1024;
    constexpr ULONGLONG kAlignment = 4096;
    constexpr DWORD kDirectRead = 1024;
    const ULONGLONG end = start + count;
    // An empty window cannot match, because readAt() has already dealt with a count of 0.
    if (start >= m_windowStart && end <= m_windowStart + m_window.size()) {
        std::memcpy(buffer, m_window.data() + (start - m_windowStart), count);
        return S_OK;
    }
    const ULONGLONG blockStart = start & ~(kAlignment - 1);
    if (count >= kDirectRead || end - blockStart > kWindowSize) return readDirect(buffer, count, start);
    // The last block is cut at the end of the file, since readDirect() fails on a short read: in a
    // file of 20000 bytes a read at 17000 loads 3616 bytes from 16384.
    m_window.resize(static_cast<size_t>(std::min(kWindowSize, m_fileSize - blockStart)));
    m_windowStart = blockStart;
    if (FAILED(readDirect(m_window.data(), static_cast<DWORD>(m_window.size()), blockStart))) {
        // The buffer may be partly overwritten by now; cleared, it cannot answer a later read.
        m_window.clear();
        return E_INVALIDARG;
    }
    std::memcpy(buffer, m_window.data() + (start - blockStart), count);
    return S_OK;
}

// Sets the file pointer before each read, so no caller depends on where the last one ended.
HRESULT ZanParserImpl::readDirect(void* buffer, DWORD count, ULONGLONG start)
{
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(start);
    if (!SetFilePointerEx(m_file, distance, nullptr, FILE_BEGIN)) return E_INVALIDARG;
    DWORD read = 0;
    if (!ReadFile(m_file, buffer, count, &read, nullptr) || read != count) return E_INVALIDARG;
    return S_OK;
}

// For a file this is the size noted by open(), so asking before that fails.
HRESULT ZanParserImpl::size(ULONGLONG* size) const
{
    if (m_source) return m_source->size(size);
    if (m_memoryMode) {
        *size = m_memorySize;
        return m_memoryData ? S_OK : E_INVALIDARG;
    }
    if (m_file == INVALID_HANDLE_VALUE) return E_FAIL;
    *size = m_fileSize;
    return S_OK;
}
