// ASF files (asf, wma, wmv): the header object's properties, descriptions and attributes.
#pragma once

#include "music/tags/ByteCursor.h"
#include "music/tags/ZanParserImpl.h"

#include <vector>

class ZanASFParser : public ZanParserImpl {
public:
    // A header object this large or larger is not read (E_OUTOFMEMORY).
    static constexpr ULONGLONG kLargestHeader = 500000;

    explicit ZanASFParser(const wchar_t* path);
    ZanASFParser(const BYTE* data, size_t size);

    // Status 0 for audio only, 1 when a video stream was found, 5 when neither was.
    HRESULT parse(MediaTagInfo* record) override;

private:
    HRESULT readHeaderObject();
    HRESULT readHeader();
    // Objects are handled within their own bytes; a field that does not fit gives E_UNEXPECTED.
    HRESULT handleObject(const BYTE* identifier, ByteCursor& body, size_t bodyStart);
    HRESULT readFileProperties(ByteCursor& body);
    HRESULT readStreamProperties(ByteCursor& body);
    HRESULT readVideoFormat(ByteCursor& body);
    HRESULT readAudioFormat(ByteCursor& body);
    HRESULT readContentDescription(ByteCursor& body);
    HRESULT readAttributes(ByteCursor& body, size_t bodyStart);
    HRESULT readAttribute(ByteCursor& body, size_t bodyStart);
    void readEmbeddedId3(size_t position, size_t length);
    HRESULT readContentBranding(ByteCursor& body, size_t bodyStart);

    // The objects inside the header object; the first starts at file offset kHeaderObjectStart.
    std::vector<BYTE> m_header;
    ULONGLONG m_picturePosition = 0;
    DWORD m_objectCount = 0;
    DWORD m_pictureLength = 0;
};
