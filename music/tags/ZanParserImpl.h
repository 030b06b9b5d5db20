// The base of the container parsers: reads over a file, or over a block of memory the caller keeps alive.
#pragma once

#include "music/tags/IZanParser.h"

#include <platform/files.h>
#include <string>
#include <vector>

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
    // Reads through another parser's source while that one stays open: a second open of the same file would cost
    // as much as the reading.
    explicit ZanParserImpl(ZanParserImpl& source);

    // Whether parse may go ahead: a record, and a path or a block to read.
    bool canParse(const MediaTagInfo* record) const;
    // File mode: opens for reading, sharing reading. kTagFileLocked for the system errors 29 to 33, else
    // E_INVALIDARG. Memory mode: nothing to open.
    HRESULT open();
    void close();
    bool isOpen() const;
    // Reads exactly count bytes at offset from FILE_BEGIN or FILE_END; E_INVALIDARG for a closed source, a
    // position outside it or fewer bytes than count. In file mode small reads are served from one cached block.
    HRESULT readAt(void* buffer, DWORD count, LONGLONG offset, DWORD origin = FILE_BEGIN);
    // The size of the file or block.
    HRESULT size(ULONGLONG* size) const;

    MediaTagInfo* m_record = nullptr;

private:
    HRESULT readFromFile(void* buffer, DWORD count, ULONGLONG start);
    // Reads exactly count bytes at start straight from the file.
    HRESULT readDirect(void* buffer, DWORD count, ULONGLONG start);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    // The size taken when the file was opened: the parsers read a file that does not change under them.
    ULONGLONG m_fileSize = 0;
    // The read-ahead block: the parsers walk headers of a few bytes each, mostly close together.
    std::vector<BYTE> m_window;
    ULONGLONG m_windowStart = 0;
    std::wstring m_path;
    const BYTE* m_memoryData = nullptr;
    size_t m_memorySize = 0;
    bool m_memoryMode = false;
    ZanParserImpl* m_source = nullptr;
};
