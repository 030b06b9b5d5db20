#include "music/tags/ZanParserImpl.h"

#include <cstring>
#include <platform/kernel.h>

ZanParserImpl::ZanParserImpl(const wchar_t* path)
    : m_path(path ? path : L"")
{
}

ZanParserImpl::ZanParserImpl(const BYTE* data, size_t size)
    : m_memoryData(data)
    , m_memorySize(data ? size : 0)
    , m_memoryMode(true)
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
    if (m_memoryMode) return m_memoryData ? S_OK : E_INVALIDARG;
    close();
    m_file = CreateFileW(
        m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file != INVALID_HANDLE_VALUE) return S_OK;
    DWORD error = GetLastError();
    return error >= ERROR_WRITE_FAULT && error <= ERROR_LOCK_VIOLATION ? kTagFileLocked : E_INVALIDARG;
}

void ZanParserImpl::close()
{
    if (m_file == INVALID_HANDLE_VALUE) return;
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

bool ZanParserImpl::isOpen() const
{
    return m_memoryMode ? m_memoryData != nullptr : m_file != INVALID_HANDLE_VALUE;
}

HRESULT ZanParserImpl::readAt(void* buffer, DWORD count, LONGLONG offset, DWORD origin)
{
    if (!buffer) return E_INVALIDARG;
    return m_memoryMode ? readFromMemory(buffer, count, offset, origin) : readFromFile(buffer, count, offset, origin);
}

HRESULT ZanParserImpl::readFromFile(void* buffer, DWORD count, LONGLONG offset, DWORD origin)
{
    if (m_file == INVALID_HANDLE_VALUE) return E_INVALIDARG;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(m_file, distance, nullptr, origin)) return E_INVALIDARG;
    DWORD read = 0;
    if (!ReadFile(m_file, buffer, count, &read, nullptr) || read != count) return E_INVALIDARG;
    return S_OK;
}

HRESULT ZanParserImpl::readFromMemory(void* buffer, DWORD count, LONGLONG offset, DWORD origin)
{
    if (!m_memoryData) return E_INVALIDARG;
    ULONGLONG size = m_memorySize;
    ULONGLONG start;
    if (origin == FILE_BEGIN && offset >= 0)
        start = static_cast<ULONGLONG>(offset);
    else if (origin == FILE_END && offset <= 0 && 0 - static_cast<ULONGLONG>(offset) <= size)
        start = size - (0 - static_cast<ULONGLONG>(offset));
    else
        return E_INVALIDARG;
    if (start > size || count > size - start) return E_INVALIDARG;
    std::memcpy(buffer, m_memoryData + start, count);
    return S_OK;
}

HRESULT ZanParserImpl::size(ULONGLONG* size) const
{
    if (m_memoryMode) {
        *size = m_memorySize;
        return m_memoryData ? S_OK : E_INVALIDARG;
    }
    LARGE_INTEGER fileSize;
    if (m_file == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_file, &fileSize)) return E_FAIL;
    *size = static_cast<ULONGLONG>(fileSize.QuadPart);
    return S_OK;
}
