// RIFF WAVE files: the format chunk and the duration of the data chunks.
#pragma once

#include "music/tags/ZanParserImpl.h"

class ZanWaveParser : public ZanParserImpl {
public:
    explicit ZanWaveParser(const wchar_t* path);
    ZanWaveParser(const BYTE* data, size_t size);

    // Clears the record. S_FALSE with status 5 for a file without the RIFF and WAVE marks or with a bad format
    // chunk; status 0 once the chunks were walked to the end.
    HRESULT parse(MediaTagInfo* record) override;

private:
    HRESULT readChunks();
    HRESULT readFormat(ULONGLONG position, DWORD chunkSize);

    DWORD m_duration = 0;
    DWORD m_averageBytesPerSecond = 0;
};
