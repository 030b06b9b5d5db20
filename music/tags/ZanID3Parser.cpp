/*
 * Reads an ID3 tag into a tag record from a path, a memory block or another parser. detectTag
 * looks for a version 2.2 or 2.3 tag at the start and, failing that, for a version 1 tag in the
 * last 128 bytes; readTag then runs the matching reader. Version 2 tags are loaded whole, cut into
 * frames by readFrame and handed to handleFrame by rule, while version 1 fields sit at fixed
 * places. Detection must come first, because m_tagKind decides the frame layout and the ids
 * compared.
 */
#include "music/tags/ZanID3Parser.h"

#include "music/tags/ByteOrder.h"
#include "music/tags/Id3Genres.h"
#include "music/tags/TagText.h"

#include <algorithm>
#include <cstring>
#include <platform/text.h>

namespace {

// The three letters and the major version byte are compared as one number, so a version 2.4 tag
// matches neither constant and detectTag goes on to look for version 1.
constexpr DWORD kTagVersion22 = fourCharacterCode("ID3\x02");
constexpr DWORD kTagVersion23 = fourCharacterCode("ID3\x03");
constexpr DWORD kTagVersion1 = fourCharacterCode("TAG\0");
constexpr DWORD kHeaderSize = 10;
constexpr DWORD kExtendedHeaderFlag = 0x40;
constexpr DWORD kVersion1Size = 128;

constexpr BYTE kEncodingLatin1 = 0;
constexpr BYTE kEncodingUtf16 = 1;
constexpr int kPictureOther = 0;
constexpr int kPictureFrontCover = 3;

constexpr char kCollectionOwner[] = "WM/WMCollectionID";

} // namespace

enum class ZanID3Parser::FrameAction { Title, Album, Artist, Composer, Year, Track, Genre, Picture, Private };

// A null id means that the version has no such rule; readFrame then passes over the frame.
struct ZanID3Parser::FrameRule {
    const char* version22;
    const char* version23;
    FrameAction action;
};

ZanID3Parser::ZanID3Parser(const wchar_t* path)
    : ZanParserImpl(path)
{
}

ZanID3Parser::ZanID3Parser(const BYTE* data, size_t size)
    : ZanParserImpl(data, size)
{
}

ZanID3Parser::ZanID3Parser(ZanParserImpl& source)
    : ZanParserImpl(source)
{
}

HRESULT ZanID3Parser::parse(MediaTagInfo* record)
{
    if (!canParse(record)) return E_INVALIDARG;
    m_record = record;
    HRESULT result = open();
    if (SUCCEEDED(result)) {
        result = readTag();
        close();
    }
    record->status = SUCCEEDED(result) ? kTagStatusAudio : kTagStatusFailed;
    return result;
}

HRESULT ZanID3Parser::readTag()
{
    HRESULT result = detectTag();
    if (FAILED(result)) return result;
    return m_tagKind == kTagVersion1 ? readV1() : readV2Frames();
}

HRESULT ZanID3Parser::detectTag()
{
    BYTE start[4];
    if (SUCCEEDED(readAt(start, sizeof start, 0))) {
        DWORD kind = bigEndian32(start);
        if (kind == kTagVersion22 || kind == kTagVersion23) {
            m_tagKind = kind;
            return S_OK;
        }
    }
    BYTE end[4];
    // Only three letters are compared, since the fourth byte is already the first character of the
    // title.
    if (SUCCEEDED(readAt(end, sizeof end, -static_cast<LONGLONG>(kVersion1Size), FILE_END))
        && std::memcmp(end, "TAG", 3) == 0) {
        m_tagKind = kTagVersion1;
        return S_OK;
    }
    m_tagKind = 0;
    return E_FAIL;
}

bool ZanID3Parser::isVersion22() const
{
    return m_tagKind == kTagVersion22;
}

HRESULT ZanID3Parser::readV2Frames()
{
    BYTE header[kHeaderSize];
    HRESULT result = readAt(header, sizeof header, 0);
    if (FAILED(result)) return result;
    // An extended header is counted as ten bytes, so frames start at 20 instead of 10. Picture
    // offsets build on this value too.
    m_framesStart = header[5] & kExtendedHeaderFlag ? 2 * kHeaderSize : kHeaderSize;
    // Each size byte carries seven bits: 00 00 02 01 means 2 * 128 + 1 = 257. The limit is checked
    // before the allocation.
    DWORD tagSize = synchsafe28(header + 6);
    if (tagSize > kLargestTag) return E_FAIL;
    if (tagSize == 0) return S_OK;
    m_tag.assign(tagSize, 0);
    result = readAt(m_tag.data(), tagSize, m_framesStart);
    // readFrame moves position past at least a frame header, or to the end, so the loop finishes.
    for (size_t position = 0; SUCCEEDED(result) && position < m_tag.size();)
        result = readFrame(position);
    std::vector<BYTE>().swap(m_tag);
    return result;
}

HRESULT ZanID3Parser::readFrame(size_t& position)
{
    // Both artist ids of a version write the same field, so the later frame in the tag stays.
    static constexpr FrameRule rules[] = {
        { "TT2", "TIT2", FrameAction::Title },
        { "TAL", "TALB", FrameAction::Album },
        { "TP1", "TPE1", FrameAction::Artist },
        { "TP2", "TPE2", FrameAction::Artist },
        { "TCM", "TCOM", FrameAction::Composer },
        { "TYE", "TYER", FrameAction::Year },
        { "TRK", "TRCK", FrameAction::Track },
        { "TCO", "TCON", FrameAction::Genre },
        { nullptr, "APIC", FrameAction::Picture },
        { nullptr, "PRIV", FrameAction::Private },
    };
    size_t headerSize = isVersion22() ? 6 : 10;
    size_t remaining = m_tag.size() - position;
    const BYTE* frame = m_tag.data() + position;
    // A zero byte where an id should start is padding, which ends the frames without an error.
    if (remaining < headerSize || frame[0] == 0) {
        position = m_tag.size();
        return S_OK;
    }
    size_t idLength = isVersion22() ? 3 : 4;
    // Version 2.2 frames have a three-byte id and size; version 2.3 has four bytes of each and two
    // flag bytes, which are not looked at.
    DWORD frameSize = isVersion22() ? bigEndian24(frame + 3) : bigEndian32(frame + 4);
    // A frame that claims more than is left ends the walk but keeps what earlier frames gave. The
    // subtraction cannot wrap, as the header was found to fit above.
    if (frameSize > remaining - headerSize) {
        position = m_tag.size();
        return S_OK;
    }
    size_t place = position + headerSize;
    position = place + frameSize;
    for (const FrameRule& rule : rules) {
        const char* id = isVersion22() ? rule.version22 : rule.version23;
        if (id && std::memcmp(frame, id, idLength) == 0)
            return handleFrame(rule.action, m_tag.data() + place, frameSize, place);
    }
    return S_OK;
}

HRESULT ZanID3Parser::handleFrame(FrameAction action, const BYTE* data, DWORD size, size_t place)
{
    switch (action) {
    case FrameAction::Title:
        decodeText(data, size, m_record->title);
        return S_OK;
    case FrameAction::Album:
        decodeText(data, size, m_record->album);
        return S_OK;
    case FrameAction::Artist:
        decodeText(data, size, m_record->artist);
        return S_OK;
    case FrameAction::Composer:
        decodeText(data, size, m_record->composer);
        return S_OK;
    case FrameAction::Year:
        decodeText(data, size, m_record->year);
        return S_OK;
    case FrameAction::Track: {
        std::wstring text;
        if (decodeText(data, size, text)) m_record->trackNumber = leadingTrackNumber(text);
        return S_OK;
    }
    case FrameAction::Genre: {
        std::wstring text;
        if (!decodeText(data, size, text)) return S_OK;
        if (!isVersion22()) {
            m_record->genre = genreIndexByName(text);
        } else if (text.size() > 2 && text[0] == L'(' && text[1] >= L'0' && text[1] <= L'9') {
            // "(17)Rock" finds ')' at index 3 and gives genre 17; "(17" has no closing bracket and
            // leaves the genre unchanged.
            size_t close = text.find_first_not_of(L"0123456789", 1);
            if (close != std::wstring::npos && text[close] == L')')
                m_record->genre = leadingTrackNumber(text.substr(1));
        }
        return S_OK;
    }
    case FrameAction::Picture:
        return readPicture(data, size, place);
    case FrameAction::Private:
        readPrivate(data, size);
        return S_OK;
    }
    return S_OK;
}

// The first byte names the encoding. An empty frame or another encoding returns false and leaves
// the target as it was; a known encoding replaces it, even with an empty text.
bool ZanID3Parser::decodeText(const BYTE* data, DWORD size, std::wstring& target) const
{
    if (size < 1) return false;
    const BYTE* text = data + 1;
    size_t count = size - 1;
    std::wstring decoded;
    if (data[0] == kEncodingLatin1) {
        decoded = codePageTagText(CP_ACP, text, count);
    } else if (data[0] == kEncodingUtf16) {
        // Without a byte order mark the text is read as little-endian. FF FE 41 00 loses its mark
        // and gives "A".
        bool bigEndian = count >= 2 && text[0] == 0xFE && text[1] == 0xFF;
        bool byteOrderMark = bigEndian || (count >= 2 && text[0] == 0xFF && text[1] == 0xFE);
        if (byteOrderMark) {
            text += 2;
            count -= 2;
        }
        decoded = utf16TagText(text, count, bigEndian);
    } else {
        return false;
    }
    trimBlanks(decoded);
    target = std::move(decoded);
    return true;
}

HRESULT ZanID3Parser::readPicture(const BYTE* data, DWORD size, size_t place)
{
    if (size < 1) return S_OK;
    BYTE encoding = data[0];
    // Fails the whole parse, whereas a picture frame that is cut short is only passed over.
    if (encoding != kEncodingLatin1 && encoding != kEncodingUtf16) return E_FAIL;
    const BYTE* end = data + size;
    const BYTE* mimeEnd = std::find(data + 1, end, BYTE { 0 });
    // Needs the zero that ends the MIME type and the picture type byte after it.
    if (end - mimeEnd < 2) return S_OK;
    int pictureType = mimeEnd[1];
    const BYTE* description = mimeEnd + 2;
    const BYTE* picture = nullptr;
    if (encoding == kEncodingLatin1) {
        const BYTE* terminator = std::find(description, end, BYTE { 0 });
        if (terminator != end) picture = terminator + 1;
    } else {
        // Steps by whole characters, so two zero bytes that belong to neighbouring characters, as
        // in 41 00 00 01, are not taken for the terminator.
        for (const BYTE* unit = description; end - unit >= 2 && !picture; unit += 2)
            if (unit[0] == 0 && unit[1] == 0) picture = unit + 2;
    }
    if (!picture) return S_OK;
    if (pictureType != kPictureFrontCover && pictureType != kPictureOther) return S_OK;
    // Once a front cover is taken nothing replaces it; a picture of type 0 gives way to any later
    // one of type 0 or 3.
    if (m_pictureTypeTaken == kPictureFrontCover) return S_OK;
    size_t beforePicture = static_cast<size_t>(picture - data);
    // With frames from 10, data at place 100 and 14 bytes before the picture (encoding,
    // "image/jpeg" and its zero, type, empty description) the offset is 124.
    m_record->pictureOffset = static_cast<DWORD>(m_framesStart + place + beforePicture);
    m_record->pictureLength = static_cast<DWORD>(size - beforePicture);
    m_pictureTypeTaken = pictureType;
    return S_OK;
}

void ZanID3Parser::readPrivate(const BYTE* data, DWORD size)
{
    // Counts the terminating zero, so the owner must match in full and the id starts right behind
    // it: 18 + 16 = 34 bytes at least.
    constexpr size_t ownerSize = sizeof kCollectionOwner;
    constexpr size_t idSize = sizeof m_record->collectionId;
    if (size < ownerSize + idSize || std::memcmp(data, kCollectionOwner, ownerSize) != 0) return;
    std::memcpy(m_record->collectionId, data + ownerSize, idSize);
}

HRESULT ZanID3Parser::readV1()
{
    BYTE tag[kVersion1Size];
    HRESULT result = readAt(tag, sizeof tag, -static_cast<LONGLONG>(kVersion1Size), FILE_END);
    if (FAILED(result)) return result;
    // Fields are padded with zeros or blanks: the conversion stops at the first zero and the trim
    // removes the blanks.
    auto field = [&tag](size_t start, size_t length) {
        std::wstring text = codePageTagText(CP_ACP, tag + start, length);
        trimBlanks(text);
        return text;
    };
    m_record->title = field(3, 30);
    m_record->artist = field(33, 30);
    m_record->album = field(63, 30);
    m_record->year = field(93, 4);
    m_record->comment = field(97, 30);
    m_record->trackNumber = static_cast<WORD>(tag[125] << 8 | tag[126]);
    // Stored as found, without a check against the genre list.
    m_record->genre = tag[127];
    return S_OK;
}
