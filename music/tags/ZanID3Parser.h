// ID3 tags: version 2.2 and 2.3 frames, else the version 1 tag at the end of the file.
#pragma once

#include "music/tags/ZanParserImpl.h"

#include <vector>

class ZanID3Parser : public ZanParserImpl {
public:
    // A larger tag is not read: the parse fails.
    static constexpr DWORD kLargestTag = 16 * 1024 * 1024;

    explicit ZanID3Parser(const wchar_t* path);
    ZanID3Parser(const BYTE* data, size_t size);
    // Reads the tags of a file another parser holds open.
    explicit ZanID3Parser(ZanParserImpl& source);

    // Status 0 when a tag was read, else 5.
    HRESULT parse(MediaTagInfo* record) override;

private:
    enum class FrameAction;
    struct FrameRule;

    HRESULT readTag();
    HRESULT detectTag();
    HRESULT readV2Frames();
    // Reads the frame at position and moves past it; moves to the end of the buffer when the walk is over.
    HRESULT readFrame(size_t& position);
    HRESULT handleFrame(FrameAction action, const BYTE* data, DWORD size, size_t place);
    // Decodes a text frame into target; false when its encoding holds no text this tag version knows.
    bool decodeText(const BYTE* data, DWORD size, std::wstring& target) const;
    HRESULT readPicture(const BYTE* data, DWORD size, size_t place);
    void readPrivate(const BYTE* data, DWORD size);
    HRESULT readV1();
    bool isVersion22() const;

    std::vector<BYTE> m_tag;
    DWORD m_framesStart = 10;
    int m_pictureTypeTaken = -1;
    DWORD m_tagKind = 0;
};
