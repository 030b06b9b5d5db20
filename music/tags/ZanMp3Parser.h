// MPEG audio files: the duration estimated from frames sampled across the file, then the ID3 tags.
#pragma once

#include "music/tags/ZanParserImpl.h"

class ZanMp3Parser : public ZanParserImpl {
public:
    // Sampling stops once this many frames were found.
    static constexpr DWORD kFramesWanted = 64;

    explicit ZanMp3Parser(const wchar_t* path);
    ZanMp3Parser(const BYTE* data, size_t size);

    HRESULT parse(MediaTagInfo* record) override;
    // Counts the frames that start in the block, walking from one frame to the next.
    void scanFrames(const BYTE* buffer, size_t length);
    DWORD framesFound() const { return m_framesFound; }

private:
    HRESULT sampleFrames();
    ULONGLONG id3TagLength();
    // The length of the frame whose header is at header; 0 when the header is not a frame.
    DWORD readFrameHeader(const BYTE* header);

    double m_secondsPerFrame = 0;
    DWORD m_sampleRate = 0;
    DWORD m_dataRate = 0;
    DWORD m_framesFound = 0;
    ULONGLONG m_frameBytes = 0;
    ULONGLONG m_bytesNotSampled = 0;
    ULONGLONG m_fileSize = 0;
};
