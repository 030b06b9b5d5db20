/*
 * Walks the chunks of a RIFF WAVE source and fills a media record with its format and playing
 * time. parse opens the source, readChunks steps from chunk to chunk, and readFormat leaves the
 * byte rate by which the length of a data chunk is divided. A data chunk met before the format
 * chunk therefore adds no time.
 */
#include "music/tags/ZanWaveParser.h"

#include "music/tags/ByteOrder.h"
#include "music/tags/Id3Genres.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr DWORD kChunkHeaderSize = 8;
constexpr DWORD kFormatSize = 16;
constexpr WORD kFormatUnknown = 0;

} // namespace

ZanWaveParser::ZanWaveParser(const wchar_t* path)
    : ZanParserImpl(path)
{
}

ZanWaveParser::ZanWaveParser(const BYTE* data, size_t size)
    : ZanParserImpl(data, size)
{
}

HRESULT ZanWaveParser::parse(MediaTagInfo* record)
{
    if (!canParse(record)) return E_INVALIDARG;
    m_record = record;
    // Set before open, so a source that cannot be opened still leaves the record marked as failed.
    record->status = kTagStatusFailed;
    HRESULT result = open();
    if (FAILED(result)) return result;
    result = readChunks();
    close();
    return result;
}

HRESULT ZanWaveParser::readChunks()
{
    if (!isOpen()) return E_FAIL;
    *m_record = MediaTagInfo {};
    // Clearing the record also wiped the status set by parse, so it is set again for the early
    // returns below.
    m_record->status = kTagStatusFailed;
    m_record->genre = kUnknownGenre;
    BYTE header[12];
    if (FAILED(readAt(header, sizeof header, 0)) || std::memcmp(header, "RIFF", 4) != 0
        || std::memcmp(header + 8, "WAVE", 4) != 0)
        return S_FALSE;
    ULONGLONG fileSize = 0;
    if (FAILED(size(&fileSize))) return S_FALSE;
    for (ULONGLONG position = sizeof header;;) {
        BYTE chunk[kChunkHeaderSize];
        if (FAILED(readAt(chunk, sizeof chunk, static_cast<LONGLONG>(position)))) break;
        DWORD chunkSize = littleEndian32(chunk + 4);
        // The header was read in full, so body is at most fileSize and the subtraction below
        // cannot wrap. At 176400 bytes per second, a data chunk of 441000 bytes adds 2 whole
        // seconds.
        ULONGLONG body = position + kChunkHeaderSize;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && FAILED(readFormat(body, chunkSize))) return S_FALSE;
        // A data chunk counts by the bytes the file holds: a cut or streamed file may state more.
        if (std::memcmp(chunk, "data", 4) == 0 && m_averageBytesPerSecond != 0)
            m_duration += static_cast<DWORD>(std::min<ULONGLONG>(chunkSize, fileSize - body) / m_averageBytesPerSecond);
        // Chunks of odd size are followed by a pad byte.
        position = body + chunkSize + (chunkSize & 1);
    }
    m_record->status = kTagStatusAudio;
    m_record->duration = m_duration;
    return S_OK;
}

HRESULT ZanWaveParser::readFormat(ULONGLONG position, DWORD chunkSize)
{
    BYTE format[kFormatSize];
    if (chunkSize < sizeof format) return E_FAIL;
    HRESULT result = readAt(format, sizeof format, static_cast<LONGLONG>(position));
    if (FAILED(result)) return result;
    WORD formatTag = littleEndian16(format);
    DWORD channels = littleEndian16(format + 2);
    DWORD sampleRate = littleEndian32(format + 4);
    m_averageBytesPerSecond = littleEndian32(format + 8);
    DWORD bitsPerSample = littleEndian16(format + 14);
    // Formed in 64 bits and capped, since damaged fields can exceed a DWORD; 2 channels of 16 bits
    // at 44100 give 1411200.
    ULONGLONG dataRate = static_cast<ULONGLONG>(channels) * bitsPerSample * sampleRate;
    m_record->dataRate = static_cast<DWORD>(std::min<ULONGLONG>(dataRate, std::numeric_limits<DWORD>::max()));
    m_record->sampleRate = sampleRate;
    m_record->channelMode = channelModeOf(channels);
    return formatTag == kFormatUnknown ? E_FAIL : S_OK;
}
