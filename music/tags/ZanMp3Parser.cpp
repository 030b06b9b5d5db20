/*
 * Estimates the play time of an MPEG audio file from a few small samples instead of a full read.
 * parse() has sampleFrames() open the file and read chunks spread over it; scanFrames() walks the
 * frames in a chunk, and readFrameHeader() adds up their number and bytes. parse() then works out
 * how many average frames the unread rest would hold. The file stays open after sampling so that
 * ZanID3Parser can read through it, and is closed last.
 */
#include "music/tags/ZanMp3Parser.h"

#include "music/tags/ByteOrder.h"
#include "music/tags/ZanID3Parser.h"

#include <algorithm>
#include <limits>

namespace {

constexpr DWORD kChunkSize = 1024;
constexpr DWORD kChunkOverlap = 1021;
constexpr int kSampleChunks = 8;

// The version bits of an MPEG-1 frame.
constexpr int kMpeg1 = 3;

// Bit rates in kbit/s by [MPEG-1 or not][layer I, II, III][index].
constexpr WORD s_bitRates[2][3][15] = {
    {
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
    },
    {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
    },
};

// Sample rates by [version][index]; the reserved version 1 has none.
constexpr DWORD s_sampleRates[4][3] = {
    { 11025, 12000, 8000 },
    { 0, 0, 0 },
    { 22050, 24000, 16000 },
    { 44100, 48000, 32000 },
};

constexpr DWORD s_samplesPerFrame[2][3] = { { 384, 1152, 576 }, { 384, 1152, 1152 } };
// A frame takes samples / 8 * bit rate / sample rate bytes, so a coefficient is samples / 8 / slot
// size: 1152 / 8 = 144 with one-byte slots, 384 / 8 / 4 = 12 with the four-byte slots of layer I.
constexpr DWORD s_lengthCoefficients[2][3] = { { 12, 144, 72 }, { 12, 144, 144 } };

// Besides the eleven sync bits this tests the fields used as table indexes: a sample rate index of
// 3 or a bit rate index of 15 would make readFrameHeader() read past its tables.
bool isFrameCandidate(const BYTE* header)
{
    return header[0] == 0xFF && (header[1] & 0xE0) == 0xE0 && (header[1] & 0x06) != 0 && (header[2] & 0x0C) != 0x0C
        && (header[2] & 0xF0) != 0xF0;
}

// Testing the remainder, rather than adding divisor - 1 first, cannot overflow. The divisor must
// not be 0.
ULONGLONG divideRoundingUp(ULONGLONG value, ULONGLONG divisor)
{
    return value / divisor + (value % divisor != 0);
}

} // namespace

ZanMp3Parser::ZanMp3Parser(const wchar_t* path)
    : ZanParserImpl(path)
{
}

ZanMp3Parser::ZanMp3Parser(const BYTE* data, size_t size)
    : ZanParserImpl(data, size)
{
}

DWORD ZanMp3Parser::readFrameHeader(const BYTE* header)
{
    int version = header[1] >> 3 & 0x3;
    int layerBits = header[1] >> 1 & 0x3;
    if (layerBits == 0) return 0;
    int layerIndex = 3 - layerBits;
    int mpeg1 = version == kMpeg1 ? 1 : 0;
    DWORD bitRate = s_bitRates[mpeg1][layerIndex][header[2] >> 4];
    DWORD sampleRate = s_sampleRates[version][header[2] >> 2 & 0x3];
    DWORD padding = header[2] >> 1 & 0x1;
    // A free-format frame (bit rate index 0) tells no length: it counts as no frame.
    if (sampleRate == 0 || bitRate == 0) return 0;
    DWORD slotSize = layerIndex == 0 ? 4 : 1;
    // MPEG-1 layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 = 417 bytes, 418 with
    // padding.
    DWORD length = (s_lengthCoefficients[mpeg1][layerIndex] * bitRate * 1000 / sampleRate + padding) * slotSize;
    length &= 0xFFFF;
    if (length == 0) return 0;
    ++m_framesFound;
    m_frameBytes += length;
    // This and the two rates below are overwritten by each accepted frame, so the last one found
    // decides them, while the count and the bytes add up over all chunks.
    m_secondsPerFrame = static_cast<double>(s_samplesPerFrame[mpeg1][layerIndex]) / sampleRate;
    m_sampleRate = sampleRate;
    m_dataRate = bitRate * 125;
    return length;
}

void ZanMp3Parser::scanFrames(const BYTE* buffer, size_t length)
{
    // A chunk seldom starts on a frame, so the walk goes byte by byte until a header fits, then by
    // whole frames. With 417-byte frames from offset 100 it counts those at 100, 517 and 934; the
    // last counts in full although it runs past the chunk.
    for (size_t position = 0; position + 4 <= length;) {
        const BYTE* header = buffer + position;
        DWORD frameLength = isFrameCandidate(header) ? readFrameHeader(header) : 0;
        position += frameLength ? frameLength : 1;
    }
}

// The whole length of a leading ID3v2 tag, its ten-byte header included; 0 without one or when the
// file is too short to hold that header.
ULONGLONG ZanMp3Parser::id3TagLength()
{
    BYTE header[10];
    if (FAILED(readAt(header, sizeof header, 0)) || header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
    return synchsafe28(header + 6) + sizeof header;
}

HRESULT ZanMp3Parser::sampleFrames()
{
    HRESULT result = open();
    if (FAILED(result)) return result;
    result = size(&m_fileSize);
    if (FAILED(result)) {
        close();
        return result;
    }
    ULONGLONG tagLength = id3TagLength();
    ULONGLONG step = m_fileSize / kSampleChunks;
    ULONGLONG bytesRead = 0;
    BYTE chunk[kChunkSize];
    // The first eighth after the tag is skipped. The frame limit is tested between chunks, so the
    // count may end above it.
    for (ULONGLONG start = tagLength + step; start < m_fileSize && m_framesFound < kFramesWanted;
         start += step + kChunkOverlap) {
        DWORD count = static_cast<DWORD>(std::min<ULONGLONG>(kChunkSize, m_fileSize - start));
        // A failed read ends the sampling but not the parse: the frames found so far still give an
        // estimate.
        if (FAILED(readAt(chunk, count, static_cast<LONGLONG>(start)))) break;
        bytesRead += count;
        scanFrames(chunk, count);
    }
    // The tag at the start is no audio: counting it would lengthen the estimate by a cover picture's worth.
    ULONGLONG audioBytes = m_fileSize - std::min(tagLength, m_fileSize);
    m_bytesNotSampled = audioBytes - std::min(bytesRead, audioBytes);
    return S_OK;
}

HRESULT ZanMp3Parser::parse(MediaTagInfo* record)
{
    if (!canParse(record)) return E_INVALIDARG;
    m_record = record;
    HRESULT result = sampleFrames();
    if (FAILED(result) || m_framesFound == 0 || m_frameBytes == 0) {
        close();
        record->status = kTagStatusFailed;
        return E_FAIL;
    }
    // 10 frames of 4170 bytes average 417; 417000 unread bytes then add 1000 frames, and 1010
    // frames of 1152 samples at 44100 Hz last 26.4 seconds, stored as 26. The 0.5 makes the cast
    // round to nearest.
    ULONGLONG averageFrameLength = divideRoundingUp(m_frameBytes, m_framesFound);
    ULONGLONG frameCount = m_framesFound + divideRoundingUp(m_bytesNotSampled, averageFrameLength);
    double seconds = static_cast<double>(frameCount) * m_secondsPerFrame + 0.5;
    record->duration = static_cast<DWORD>(std::min(seconds, static_cast<double>(std::numeric_limits<DWORD>::max())));
    record->sampleRate = m_sampleRate;
    record->dataRate = m_dataRate;
    record->fileSize = static_cast<DWORD>(std::min<ULONGLONG>(m_fileSize, std::numeric_limits<DWORD>::max()));
    // The tags are read over the file still open from the sampling.
    ZanID3Parser(*this).parse(record);
    close();
    // Set after the tag parser ran, because that one writes a status of its own to the same
    // record, a failure when there is no tag.
    record->status = kTagStatusAudio;
    return result;
}
