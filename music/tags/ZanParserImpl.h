// The base of the container parsers: reads over a file, or over a block of memory the caller keeps alive.
#pragma once

#include "music/tags/IZanParser.h"

#include <platform/files.h>
#include <string>

// A file that another process holds locked or open without sharing.
constexpr HRESULT kTagFileLocked = static_cast<HRESULT>(0x80040200);

class ZanParserImpl : public IZanParser {
public:
    ~ZanParserImpl() override;
    ZanParserImpl(const ZanParserImpl&) = delete;
    ZanParserImpl& operator=(const ZanParserImpl&) = delete;

protected:
    explicit ZanParserImpl(const wchar_t* path);
    ZanParserImpl(const BYTE* data, size_t size);

    // Whether parse may go ahead: a record, and a path or a block to read.
    bool canParse(const MediaTagInfo* record) const;
    // File mode: opens for reading, sharing reading. kTagFileLocked for the system errors 29 to 33, else
    // E_INVALIDARG. Memory mode: nothing to open.
    HRESULT open();
    void close();
    bool isOpen() const;
    // Reads exactly count bytes at offset from FILE_BEGIN or FILE_END (FILE_CURRENT in file mode as well);
    // E_INVALIDARG for a closed source, a position outside it or fewer bytes than count.
    HRESULT readAt(void* buffer, DWORD count, LONGLONG offset, DWORD origin = FILE_BEGIN);
    // The size of the file or block.
    HRESULT size(ULONGLONG* size) const;
    bool inMemory() const { return m_memoryMode; }
    const std::wstring& path() const { return m_path; }
    const BYTE* memoryData() const { return m_memoryData; }
    size_t memorySize() const { return m_memorySize; }

    MediaTagInfo* m_record = nullptr;

private:
    HRESULT readFromFile(void* buffer, DWORD count, LONGLONG offset, DWORD origin);
    HRESULT readFromMemory(void* buffer, DWORD count, LONGLONG offset, DWORD origin);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::wstring m_path;
    const BYTE* m_memoryData = nullptr;
    size_t m_memorySize = 0;
    bool m_memoryMode = false;
};
