/*
 * Loads the header object of an ASF file into memory and fills a tag record from the objects
 * inside it. readHeaderObject checks and loads the block, readHeader walks it, and handleObject
 * sends known objects to their readers and passes over the rest. Readers draw on a ByteCursor that
 * covers one object's body, so a wrong length cannot reach into the next object. Picture positions
 * are kept relative to m_header and become file offsets only after the walk. Where two objects
 * give the same text, the later one stays.
 */
#include "music/tags/ZanASFParser.h"

#include "music/tags/Id3Genres.h"
#include "music/tags/ParserFactory.h"
#include "music/tags/TagText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <platform/text.h>

namespace {

using Identifier = std::array<BYTE, 16>;

// Takes 0 to 9 and capital A to F ('B' gives 11). A small letter would yield a wrong value without
// an error, so identifiers must be written in capitals.
constexpr BYTE hexDigit(char digit)
{
    return static_cast<BYTE>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
}

// The bytes of an identifier as ASF files store it, from its published form
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX": the first three groups little-endian, the rest as written.
constexpr Identifier identifier(const char (&text)[37])
{
    // Where each stored byte's two digits begin in the text. For "75B22630-668E-..." the starts 6,
    // 4, 2, 0 give 30 26 B2 75, and 11, 9 give 8E 66.
    constexpr int starts[16] = { 6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34 };
    Identifier bytes {};
    for (int index = 0; index < 16; ++index)
        bytes[index] = static_cast<BYTE>(hexDigit(text[starts[index]]) << 4 | hexDigit(text[starts[index] + 1]));
    return bytes;
}

constexpr Identifier kHeaderObject = identifier("75B22630-668E-11CF-A6D9-00AA0062CE6C");
constexpr Identifier kFileProperties = identifier("8CABDCA1-A947-11CF-8EE4-00C00C205365");
constexpr Identifier kStreamProperties = identifier("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
constexpr Identifier kContentDescription = identifier("75B22633-668E-11CF-A6D9-00AA0062CE6C");
constexpr Identifier kExtendedContentDescription = identifier("D2D0A440-E307-11D2-97F0-00A0C95EA850");
constexpr Identifier kContentBranding = identifier("2211B3FA-BD23-11D2-B4B7-00A0C955FC6E");
constexpr Identifier kAudioMedia = identifier("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
constexpr Identifier kVideoMedia = identifier("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");

// Identifier, size, object count and two reserved bytes, the second of which is 2.
constexpr DWORD kHeaderObjectStart = 30;
constexpr BYTE kHeaderReservedMark = 2;
// A 16-byte identifier and a 64-bit size; the size counts these 24 bytes as well as the body.
constexpr size_t kObjectHeaderSize = 24;
// ASF durations count units of 100 nanoseconds, while the preroll is in milliseconds; both are
// brought to the same unit before they are subtracted.
constexpr ULONGLONG kUnitsPerSecond = 10000000;
constexpr ULONGLONG kUnitsPerMillisecond = 10000;
constexpr DWORD kLiveStreamFlag = 0x1;

// Reads 16 bytes without being told a length, so the caller must already know that the block holds
// them.
bool isIdentifier(const BYTE* bytes, const Identifier& identifier)
{
    return std::memcmp(bytes, identifier.data(), identifier.size()) == 0;
}

enum class Attribute { Album, Artist, TrackNumber, Title, Year, Composer, Genre, Id3, Unknown };

Attribute attributeNamed(const std::wstring& name)
{
    static constexpr std::pair<const wchar_t*, Attribute> names[] = {
        { L"WM/ALBUMTITLE", Attribute::Album },
        { L"ALBUMTITLE", Attribute::Album },
        { L"WM/ALBUMARTIST", Attribute::Artist },
        { L"ALBUMARTIST", Attribute::Artist },
        { L"WM/TRACKNUMBER", Attribute::TrackNumber },
        { L"TRACKNUMBER", Attribute::TrackNumber },
        { L"WM/TRACK", Attribute::Title },
        { L"TRACK", Attribute::Title },
        { L"WM/YEAR", Attribute::Year },
        { L"YEAR", Attribute::Year },
        { L"DATE", Attribute::Year },
        { L"WM/COMPOSER", Attribute::Composer },
        { L"COMPOSER", Attribute::Composer },
        { L"WM/GENRE", Attribute::Genre },
        { L"GENRE", Attribute::Genre },
        { L"ID3", Attribute::Id3 },
    };
    for (const auto& [known, attribute] : names)
        if (velmora::platform::compareIgnoringCase(name, known) == 0) return attribute;
    return Attribute::Unknown;
}

// The order matters: readAttribute takes each type up to kNumber16, the highest value, as known.
enum AttributeType : WORD { kText = 0, kBytes = 1, kBoolean = 2, kNumber32 = 3, kNumber64 = 4, kNumber16 = 5 };

} // namespace

ZanASFParser::ZanASFParser(const wchar_t* path)
    : ZanParserImpl(path)
{
}

ZanASFParser::ZanASFParser(const BYTE* data, size_t size)
    : ZanParserImpl(data, size)
{
}

HRESULT ZanASFParser::parse(MediaTagInfo* record)
{
    if (!canParse(record)) return E_INVALIDARG;
    m_record = record;
    // Set before opening, so it stays when the file cannot be opened or holds neither an audio nor
    // a video stream. A failure after a stream was found does not put it back, so callers must
    // look at the result as well.
    record->status = kTagStatusFailed;
    HRESULT result = open();
    if (FAILED(result)) return result;
    // A file without a genre attribute then reports no known genre instead of 0, which would be an
    // index into the list.
    record->genre = kUnknownGenre;
    result = readHeader();
    close();
    // Swapping gives the memory back at once, even if the parser object lives on.
    std::vector<BYTE>().swap(m_header);
    return result;
}

HRESULT ZanASFParser::readHeaderObject()
{
    BYTE header[kHeaderObjectStart];
    if (FAILED(readAt(header, sizeof header, 0)) || !isIdentifier(header, kHeaderObject)
        || header[29] != kHeaderReservedMark)
        return E_FAIL;
    ULONGLONG objectSize = littleEndian64(header + 16);
    if (objectSize < kHeaderObjectStart) return E_FAIL;
    // Both limits are tested before the allocation: under 30 the subtraction below would wrap, and
    // the cap keeps a false size from claiming a huge block. The cap applies to the size less 24,
    // so 500023 is the largest size accepted and loads 499993 bytes.
    if (objectSize - kObjectHeaderSize >= kLargestHeader) return E_OUTOFMEMORY;
    m_header.assign(objectSize - kHeaderObjectStart, 0);
    // An object of exactly 30 bytes has nothing after its start, so there is nothing to read.
    if (!m_header.empty() && FAILED(readAt(m_header.data(), static_cast<DWORD>(m_header.size()), kHeaderObjectStart)))
        return E_UNEXPECTED;
    m_objectCount = littleEndian32(header + 24);
    return S_OK;
}

HRESULT ZanASFParser::readHeader()
{
    HRESULT result = readHeaderObject();
    size_t position = 0;
    // The count comes from the file and is not trusted alone: the two size checks end the walk
    // when it promises more than the block holds. A failed readHeaderObject also stops the loop
    // before its first turn.
    for (DWORD index = 0; index < m_objectCount && SUCCEEDED(result); ++index) {
        if (m_header.size() - position < kObjectHeaderSize) return E_UNEXPECTED;
        const BYTE* object = m_header.data() + position;
        ULONGLONG objectSize = littleEndian64(object + 16);
        // A size under 24 would wrap the body length and could stall the walk; one beyond the rest
        // would run past m_header. This check also keeps position from passing the end, so the
        // subtraction above it cannot wrap.
        if (objectSize < kObjectHeaderSize || objectSize > m_header.size() - position) return E_FAIL;
        ByteCursor body(object + kObjectHeaderSize, objectSize - kObjectHeaderSize);
        result = handleObject(object, body, position + kObjectHeaderSize);
        position += objectSize;
    }
    if (FAILED(result) || m_pictureLength == 0) return result;
    // m_header lacks the first 30 bytes of the file, so a picture at position 200 in it lies at
    // file offset 230.
    ULONGLONG pictureOffset = m_picturePosition + kHeaderObjectStart;
    m_record->pictureOffset = static_cast<DWORD>(std::min<ULONGLONG>(pictureOffset, std::numeric_limits<DWORD>::max()));
    m_record->pictureLength = m_pictureLength;
    return result;
}

HRESULT ZanASFParser::handleObject(const BYTE* identifier, ByteCursor& body, size_t bodyStart)
{
    if (isIdentifier(identifier, kFileProperties)) return readFileProperties(body);
    if (isIdentifier(identifier, kStreamProperties)) return readStreamProperties(body);
    if (isIdentifier(identifier, kContentDescription)) return readContentDescription(body);
    if (isIdentifier(identifier, kExtendedContentDescription)) return readAttributes(body, bodyStart);
    if (isIdentifier(identifier, kContentBranding)) return readContentBranding(body, bodyStart);
    return S_OK;
}

HRESULT ZanASFParser::readFileProperties(ByteCursor& body)
{
    // File id, file size, creation date and packet count come first.
    ULONGLONG playDuration = 0;
    ULONGLONG sendDuration = 0;
    ULONGLONG preroll = 0;
    DWORD flags = 0;
    if (!body.skip(40) || !body.littleEndian64(&playDuration) || !body.littleEndian64(&sendDuration)
        || !body.littleEndian64(&preroll) || !body.littleEndian32(&flags))
        return E_UNEXPECTED;
    // The header of a live stream holds no valid duration, so the record's value is left as it
    // was.
    if (flags & kLiveStreamFlag) return S_OK;
    // The play duration includes the preroll (milliseconds) that players buffer before the first sample.
    ULONGLONG prerollUnits = preroll > std::numeric_limits<ULONGLONG>::max() / kUnitsPerMillisecond
        ? std::numeric_limits<ULONGLONG>::max()
        : preroll * kUnitsPerMillisecond;
    // A play duration of 1830000000 units with a preroll of 3000 ms (30000000 units) gives 180
    // seconds. A preroll at least as long as the play duration gives 0 instead of wrapping, and
    // one too large to convert is held at the maximum and so gives 0 too.
    ULONGLONG seconds = playDuration > prerollUnits ? (playDuration - prerollUnits) / kUnitsPerSecond : 0;
    m_record->duration = static_cast<DWORD>(std::min<ULONGLONG>(seconds, std::numeric_limits<DWORD>::max()));
    return S_OK;
}

HRESULT ZanASFParser::readStreamProperties(ByteCursor& body)
{
    // Stream type, error correction type, time offset, the two data lengths, flags and reserved bytes.
    const BYTE* properties = body.take(54);
    // The 54 bytes are 16 + 16 + 8 + 4 + 4 + 2 + 4. The cursor now stands at the data specific to
    // the stream type, where the format readers begin.
    if (!properties) return E_UNEXPECTED;
    if (isIdentifier(properties, kVideoMedia)) {
        m_record->status = kTagStatusVideo;
        return readVideoFormat(body);
    }
    if (!isIdentifier(properties, kAudioMedia)) return S_OK;
    // Video wins in either order: an audio stream after a video one leaves status 1, and a video
    // stream after an audio one replaces 0.
    if (m_record->status != kTagStatusVideo) m_record->status = kTagStatusAudio;
    return readAudioFormat(body);
}

HRESULT ZanASFParser::readVideoFormat(ByteCursor& body)
{
    DWORD width = 0;
    DWORD height = 0;
    // Width and height are read into locals first, so a cut-off object leaves the record's size
    // alone. With several video streams the last one's size stays.
    if (!body.littleEndian32(&width) || !body.littleEndian32(&height)) return E_UNEXPECTED;
    m_record->videoWidth = width;
    m_record->videoHeight = height;
    return S_OK;
}

HRESULT ZanASFParser::readAudioFormat(ByteCursor& body)
{
    WORD formatTag = 0;
    WORD channels = 0;
    DWORD samplesPerSecond = 0;
    DWORD averageBytesPerSecond = 0;
    // The format tag is read only to step over it.
    if (!body.littleEndian16(&formatTag) || !body.littleEndian16(&channels) || !body.littleEndian32(&samplesPerSecond)
        || !body.littleEndian32(&averageBytesPerSecond))
        return E_UNEXPECTED;
    m_record->channelMode = channelModeOf(channels);
    m_record->sampleRate = samplesPerSecond;
    m_record->dataRate = averageBytesPerSecond / 8;
    return S_OK;
}

HRESULT ZanASFParser::readContentDescription(ByteCursor& body)
{
    WORD titleLength = 0;
    WORD authorLength = 0;
    if (!body.littleEndian16(&titleLength) || !body.littleEndian16(&authorLength) || !body.skip(6)) return E_UNEXPECTED;
    const BYTE* title = body.take(titleLength);
    const BYTE* author = title ? body.take(authorLength) : nullptr;
    // Both fields must fit before either is stored, so a cut-off object changes neither title nor
    // artist.
    if (!author) return E_UNEXPECTED;
    m_record->title = utf16TagText(title, titleLength);
    m_record->artist = utf16TagText(author, authorLength);
    return S_OK;
}

HRESULT ZanASFParser::readAttributes(ByteCursor& body, size_t bodyStart)
{
    WORD count = 0;
    if (!body.littleEndian16(&count)) return E_UNEXPECTED;
    HRESULT result = S_OK;
    // An attribute of unknown type gives E_FAIL, but its bytes have been consumed, so the next one
    // can still be read. E_UNEXPECTED means that a field did not fit and the place of the next
    // attribute is lost, so the loop ends.
    for (WORD index = 0; index < count && result != E_UNEXPECTED; ++index)
        result = readAttribute(body, bodyStart);
    return result;
}

HRESULT ZanASFParser::readAttribute(ByteCursor& body, size_t bodyStart)
{
    WORD nameLength = 0;
    WORD type = 0;
    WORD valueLength = 0;
    const BYTE* name = body.littleEndian16(&nameLength) ? body.take(nameLength) : nullptr;
    if (!name || !body.littleEndian16(&type) || !body.littleEndian16(&valueLength)) return E_UNEXPECTED;
    // Must be taken before the value is consumed, because it marks the value's first byte within
    // m_header.
    size_t valuePosition = bodyStart + body.position();
    const BYTE* value = body.take(valueLength);
    if (!value) return E_UNEXPECTED;
    Attribute attribute = attributeNamed(utf16TagText(name, nameLength));
    if (type == kText) {
        std::wstring text = utf16TagText(value, valueLength);
        switch (attribute) {
        case Attribute::Album:
            m_record->album = std::move(text);
            break;
        case Attribute::Artist:
            m_record->artist = std::move(text);
            break;
        case Attribute::Title:
            m_record->title = std::move(text);
            break;
        case Attribute::Year:
            m_record->year = std::move(text);
            break;
        case Attribute::Composer:
            m_record->composer = std::move(text);
            break;
        case Attribute::TrackNumber:
            m_record->trackNumber = leadingTrackNumber(text);
            break;
        case Attribute::Genre:
            m_record->genre = genreIndexByName(text);
            break;
        case Attribute::Id3:
        case Attribute::Unknown:
            break;
        }
        return S_OK;
    }
    if (type == kBytes) {
        if (attribute == Attribute::Id3) readEmbeddedId3(valuePosition, valueLength);
        return S_OK;
    }
    // Boolean and number values are accepted but not used: a track number stored as a 32-bit
    // number leaves trackNumber unchanged.
    return type <= kNumber16 ? S_OK : E_FAIL;
}

// Takes only the picture from the embedded tag; its texts go into a local record and are dropped.
// Failures are not passed on, so a damaged ID3 block does not fail the ASF file.
void ZanASFParser::readEmbeddedId3(size_t position, size_t length)
{
    std::unique_ptr<IZanParser> parser;
    if (FAILED(createId3ParserOverMemory(&parser, m_header.data() + position, length, kParserId3))) return;
    MediaTagInfo tags {};
    if (FAILED(parser->parse(&tags)) || tags.pictureLength == 0) return;
    // The ID3 parser counts from the start of its block: a value at position 1000 with its picture
    // at offset 50 gives 1050 in m_header, which readHeader turns into file offset 1080.
    m_picturePosition = position + tags.pictureOffset;
    m_pictureLength = tags.pictureLength;
}

HRESULT ZanASFParser::readContentBranding(ByteCursor& body, size_t bodyStart)
{
    DWORD imageType = 0;
    DWORD imageLength = 0;
    if (!body.littleEndian32(&imageType) || !body.littleEndian32(&imageLength)) return E_UNEXPECTED;
    // An absent image, or one that claims more bytes than the object has left, is passed over
    // without failing the parse.
    if (imageLength == 0 || imageLength > body.remaining()) return S_OK;
    // Shared with readEmbeddedId3, so whichever picture comes later in the header is the one
    // reported.
    m_picturePosition = bodyStart + body.position();
    m_pictureLength = imageLength;
    return S_OK;
}
