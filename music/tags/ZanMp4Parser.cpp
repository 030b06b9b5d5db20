/*
 * Walks the tree of nested atoms in an MP4-family file and stores what it finds in the caller's
 * record. parse() starts walkAtoms() over the whole file; handleAtom() either sends a container
 * back into walkAtoms() or hands a leaf to the reader for its type. The readers write straight to
 * m_record, so fields filled before an error stay filled. Unsuitable or absent values are passed
 * over with a success code, while a failed read or a malformed atom header in the walk ends it at
 * all levels.
 */
#include "music/tags/ZanMp4Parser.h"

#include "music/tags/ByteOrder.h"
#include "music/tags/Id3Genres.h"
#include "music/tags/TagText.h"

#include <algorithm>
#include <limits>
#include <platform/text.h>
#include <vector>

namespace {

// A 32-bit size field of 1 says that the real size follows the type as a 64-bit number.
constexpr DWORD kLargeSizeMark = 1;
constexpr DWORD kHeaderSize = 8;
constexpr DWORD kLargeHeaderSize = 16;
// Version, flags and reserved bytes before a data atom's value.
constexpr DWORD kDataValueStart = 8;
constexpr DWORD kDataFlagUtf8 = 1;
constexpr DWORD kDataFlagBinary = 0;
// Version, flags and language before a text atom's text.
constexpr DWORD kTextAtomTextStart = 6;
// Reaches through the four-byte sample rate field that starts at byte 16 of the part
// readAudioEntry() reads.
constexpr DWORD kAudioEntrySize = 20;

constexpr DWORD kData = fourCharacterCode("data");

// Atoms whose children start right after the header; meta and stsd have extra bytes first and are
// treated in handleAtom(). Tag items such as tmpo are walked too, but the data atom inside them
// falls to the default case there, so their values are not stored.
bool isContainer(DWORD type)
{
    static constexpr DWORD containers[] = {
        fourCharacterCode("moov"),
        fourCharacterCode("trak"),
        fourCharacterCode("mdia"),
        fourCharacterCode("minf"),
        fourCharacterCode("stbl"),
        fourCharacterCode("ilst"),
        fourCharacterCode("udta"),
        fourCharacterCode("tmpo"),
        fourCharacterCode("cpil"),
        fourCharacterCode("\251too"),
        fourCharacterCode("\251trk"),
        fourCharacterCode("\251day"),
        fourCharacterCode("\251wrt"),
    };
    return std::find(std::begin(containers), std::end(containers), type) != std::end(containers);
}

// Larger values become the largest DWORD instead of wrapping to a small, believable one.
DWORD clampToDword(ULONGLONG value)
{
    return static_cast<DWORD>(std::min<ULONGLONG>(value, std::numeric_limits<DWORD>::max()));
}

} // namespace

ZanMp4Parser::ZanMp4Parser(const wchar_t* path)
    : ZanParserImpl(path)
{
}

ZanMp4Parser::ZanMp4Parser(const BYTE* data, size_t size)
    : ZanParserImpl(data, size)
{
}

HRESULT ZanMp4Parser::parse(MediaTagInfo* record)
{
    if (!canParse(record)) return E_INVALIDARG;
    m_record = record;
    // Failure is the starting state: the status changes when a sample entry is met, so a file with
    // tags but no known audio or video entry keeps it, even though the walk returns S_OK.
    record->status = kTagStatusFailed;
    HRESULT result = open();
    if (FAILED(result)) return result;
    ULONGLONG fileSize = 0;
    if (FAILED(size(&fileSize))) {
        close();
        return E_FAIL;
    }
    result = walkAtoms(0, fileSize, 0);
    close();
    return result;
}

// Visits the atoms that lie side by side between start and end. A start beyond end, as with a meta
// atom too short for its extra bytes, visits nothing.
HRESULT ZanMp4Parser::walkAtoms(ULONGLONG start, ULONGLONG end, int depth)
{
    for (ULONGLONG position = start; position < end;) {
        Atom atom;
        HRESULT result = readAtomHeader(position, end, &atom);
        // Fewer than eight bytes are left: trailing filler, not an error.
        if (result == S_FALSE) return S_OK;
        if (FAILED(result)) return result;
        result = handleAtom(atom, depth);
        if (FAILED(result)) return result;
        // An accepted atom is at least as long as its header, so the position moves on and the
        // loop ends.
        position = atom.end();
    }
    return S_OK;
}

HRESULT ZanMp4Parser::readAtomHeader(ULONGLONG position, ULONGLONG end, Atom* atom)
{
    if (position >= end || end - position < kHeaderSize) return S_FALSE;
    BYTE header[kLargeHeaderSize];
    HRESULT result = readAt(header, kHeaderSize, static_cast<LONGLONG>(position));
    if (FAILED(result)) return result;
    ULONGLONG size = bigEndian32(header);
    ULONGLONG headerSize = kHeaderSize;
    if (size == kLargeSizeMark) {
        if (end - position < kLargeHeaderSize) return E_FAIL;
        // The second half goes behind the first, which leaves the type at header + 4 in place for
        // both header forms.
        result = readAt(header + kHeaderSize, kHeaderSize, static_cast<LONGLONG>(position + kHeaderSize));
        if (FAILED(result)) return result;
        size = bigEndian64(header + kHeaderSize);
        headerSize = kLargeHeaderSize;
    }
    // Size 0 ("to the end of the file") and any size smaller than the header end the walk.
    if (size < headerSize) return E_FAIL;
    *atom = { position, std::min(size, end - position), headerSize, bigEndian32(header + 4) };
    return S_OK;
}

// Turns read errors and bad sizes into false as well, because callers use it to probe. A text atom
// starts with version and flags, which read as a size of 0 when they are zero, so it is refused
// here.
bool ZanMp4Parser::readChildAtom(ULONGLONG position, ULONGLONG end, Atom* atom)
{
    return readAtomHeader(position, end, atom) == S_OK;
}

HRESULT ZanMp4Parser::handleAtom(const Atom& atom, int depth)
{
    static constexpr DWORD meta = fourCharacterCode("meta");
    static constexpr DWORD sampleDescriptions = fourCharacterCode("stsd");
    if (isContainer(atom.type) || atom.type == meta || atom.type == sampleDescriptions) {
        // The walk recurses, so this limit bounds the stack a crafted or damaged tree can use. The
        // container is passed over and its siblings are still read.
        if (depth + 1 >= kDeepestNesting) return S_OK;
        // meta carries version and flags before its children; stsd those and an entry count.
        ULONGLONG skipped = atom.type == meta ? 4 : atom.type == sampleDescriptions ? 8 : 0;
        return walkAtoms(atom.data() + skipped, atom.end(), depth + 1);
    }
    switch (atom.type) {
    case fourCharacterCode("mvhd"):
        return readMovieHeader(atom);
    case fourCharacterCode("tkhd"):
        return readTrackHeader(atom);
    case fourCharacterCode("mp4a"):
    case fourCharacterCode("samr"):
        return readAudioEntry(atom);
    case fourCharacterCode("mp4v"):
    case fourCharacterCode("s263"):
    case fourCharacterCode("avc1"):
        // Video outranks audio in either order: this overwrites an audio status, and
        // readAudioEntry() leaves a video status alone.
        m_record->status = kTagStatusVideo;
        return S_OK;
    case fourCharacterCode("\251nam"):
        return readTextInto(atom, &m_record->title);
    case fourCharacterCode("\251ART"):
        return readTextInto(atom, &m_record->artist);
    case fourCharacterCode("\251alb"):
        return readTextInto(atom, &m_record->album);
    case fourCharacterCode("\251cmt"):
        return readTextInto(atom, &m_record->comment);
    case fourCharacterCode("\251com"):
        return readTextInto(atom, &m_record->composer);
    case fourCharacterCode("titl"):
        return readTextAtom(atom, &m_record->title);
    case fourCharacterCode("perf"):
        return readTextAtom(atom, &m_record->artist);
    case fourCharacterCode("albm"):
        return readTextAtom(atom, &m_record->album);
    case fourCharacterCode("trkn"):
        return readTrackNumber(atom);
    case fourCharacterCode("gnre"):
        return readGenre(atom);
    case fourCharacterCode("covr"):
        return readCover(atom);
    default:
        return S_OK;
    }
}

// Fills at most one member of value and leaves both empty, with S_OK, when there is no usable data
// atom. Callers must therefore test the members, not just the result.
HRESULT ZanMp4Parser::readDataAtom(ULONGLONG position, ULONGLONG end, DataValue* value)
{
    Atom child;
    if (!readChildAtom(position, end, &child)) return S_OK;
    // The upper limit is tested before the buffer is allocated, so a huge size field cannot claim
    // memory. The lower one guarantees at least one value byte.
    ULONGLONG payloadSize = child.size - child.headerSize;
    if (child.type != kData || payloadSize <= kDataValueStart || payloadSize > kDataValueStart + kLargestValue)
        return S_OK;
    std::vector<BYTE> payload(payloadSize);
    HRESULT result = readAt(payload.data(), static_cast<DWORD>(payloadSize), static_cast<LONGLONG>(child.data()));
    if (FAILED(result)) return result;
    // Byte 0 is the version, bytes 1 to 3 are the flags. With flags 0 the length decides: the two
    // bytes 00 11 give the number 17, three or more bytes are taken as UTF-16 text. Other flags,
    // such as those of pictures, set nothing.
    DWORD flags = bigEndian24(payload.data() + 1);
    const BYTE* bytes = payload.data() + kDataValueStart;
    size_t length = payload.size() - kDataValueStart;
    if (flags == kDataFlagUtf8)
        value->text = codePageTagText(CP_UTF8, bytes, length);
    else if (flags == kDataFlagBinary && length == 1)
        value->number = bytes[0];
    else if (flags == kDataFlagBinary && length == 2)
        value->number = bigEndian16(bytes);
    else if (flags == kDataFlagBinary)
        value->text = utf16TagText(bytes, length);
    return S_OK;
}

HRESULT ZanMp4Parser::readTextInto(const Atom& atom, std::wstring* target)
{
    DataValue value;
    HRESULT result = readDataAtom(atom.data(), atom.end(), &value);
    // Without text the target keeps what it had, perhaps from an earlier atom.
    if (value.text) *target = std::move(*value.text);
    return result;
}

// Reads the text that sits directly in the atom, without a data atom around it. S_FALSE, with text
// untouched, means the atom is too short or its text too large; the walk does not count that as a
// failure.
HRESULT ZanMp4Parser::readTextAtom(const Atom& atom, std::wstring* text)
{
    ULONGLONG start = atom.data() + kTextAtomTextStart;
    if (start > atom.end() || atom.end() - start > kLargestValue) return S_FALSE;
    std::vector<BYTE> bytes(atom.end() - start);
    HRESULT result = readAt(bytes.data(), static_cast<DWORD>(bytes.size()), static_cast<LONGLONG>(start));
    if (FAILED(result)) return result;
    *text = codePageTagText(CP_ACP, bytes.data(), bytes.size());
    return S_OK;
}

HRESULT ZanMp4Parser::readMovieHeader(const Atom& atom)
{
    BYTE data[32];
    // Short atoms are read as far as they go; the length tests below keep bytes that were not read
    // from being used.
    DWORD available = static_cast<DWORD>(std::min<ULONGLONG>(sizeof data, atom.end() - atom.data()));
    if (available == 0) return S_OK;
    HRESULT result = readAt(data, available, static_cast<LONGLONG>(atom.data()));
    if (FAILED(result)) return result;
    ULONGLONG timeScale = 0;
    ULONGLONG duration = 0;
    // Version 0 has 32-bit creation and change times before the time scale, version 1 has 64-bit
    // ones, which moves the time scale from byte 12 to 20 and widens the duration to 64 bits.
    if (data[0] == 0 && available >= 20) {
        timeScale = bigEndian32(data + 12);
        duration = bigEndian32(data + 16);
    } else if (data[0] == 1 && available >= 32) {
        timeScale = bigEndian32(data + 20);
        duration = bigEndian64(data + 24);
    }
    // A time scale of 0 tells no duration.
    if (timeScale == 0) return S_OK;
    // Rounds up to whole seconds: 90300 units at 600 a second are 150.5 seconds, stored as 151.
    m_record->duration = clampToDword(duration / timeScale + (duration % timeScale != 0));
    return S_OK;
}

HRESULT ZanMp4Parser::readTrackHeader(const Atom& atom)
{
    BYTE size[8];
    if (atom.end() - atom.data() < sizeof size) return S_OK;
    // Width and height are the last eight bytes whatever the version, so counting from the end
    // spares telling the layouts apart.
    HRESULT result = readAt(size, sizeof size, static_cast<LONGLONG>(atom.end() - sizeof size));
    if (FAILED(result)) return result;
    // Both are 16.16 fixed-point numbers and the upper half is the whole pixels: 01 40 00 00 is
    // 320. The first value other than 0 is kept, so an audio track with size 0 does not hide the
    // video track's size.
    if (m_record->videoWidth == 0) m_record->videoWidth = bigEndian16(size);
    if (m_record->videoHeight == 0) m_record->videoHeight = bigEndian16(size + 4);
    return S_OK;
}

HRESULT ZanMp4Parser::readAudioEntry(const Atom& atom)
{
    // The entry follows six reserved bytes and the data reference index.
    ULONGLONG start = atom.data() + 8;
    if (start <= atom.end() && atom.end() - start >= kAudioEntrySize) {
        BYTE entry[kAudioEntrySize];
        HRESULT result = readAt(entry, sizeof entry, static_cast<LONGLONG>(start));
        if (FAILED(result)) return result;
        DWORD channels = bigEndian16(entry + 8);
        DWORD sampleSize = bigEndian16(entry + 10);
        // The whole part of a 16.16 fixed-point rate.
        DWORD sampleRate = bigEndian16(entry + 16);
        m_record->channelMode = channelModeOf(channels);
        m_record->sampleRate = sampleRate;
        // The rate of the decoded samples in bits per second, not of the compressed stream: 44100
        // * 16 * 2 = 1411200.
        m_record->dataRate = sampleRate * sampleSize * channels;
    }
    // An entry too short for the fields above still proves that there is an audio track.
    if (m_record->status != kTagStatusVideo) m_record->status = kTagStatusAudio;
    return S_OK;
}

// Finds the number by its place rather than through readDataAtom(), which would take a binary
// value longer than two bytes for text. The value 00 00 00 07 00 0C gives track 7.
HRESULT ZanMp4Parser::readTrackNumber(const Atom& atom)
{
    Atom child;
    if (!readChildAtom(atom.data(), atom.end(), &child)) return S_OK;
    // The value holds two reserved bytes, then the track number.
    ULONGLONG numberAt = child.data() + kDataValueStart + 2;
    if (child.type != kData || child.end() < numberAt + 2) return S_OK;
    BYTE number[2];
    HRESULT result = readAt(number, sizeof number, static_cast<LONGLONG>(numberAt));
    if (FAILED(result)) return result;
    m_record->trackNumber = bigEndian16(number);
    return S_OK;
}

// Tries a number in a data atom first, then a genre name written directly in the atom. An earlier
// genre is dropped even when neither is found.
HRESULT ZanMp4Parser::readGenre(const Atom& atom)
{
    m_record->genre = kUnknownGenre;
    DataValue value;
    HRESULT result = readDataAtom(atom.data(), atom.end(), &value);
    if (FAILED(result)) return result;
    // The stored number counts the genre list from 1.
    if (value.number && *value.number >= 1 && *value.number <= kUnknownGenre) m_record->genre = *value.number - 1;
    if (m_record->genre != kUnknownGenre) return S_OK;
    std::wstring name;
    result = readTextAtom(atom, &name);
    if (result == S_OK) m_record->genre = genreIndexByName(name);
    return SUCCEEDED(result) ? S_OK : result;
}

// Notes where the picture lies in the file instead of loading it. A picture that starts beyond the
// DWORD range is left out, since its offset could not be stored.
HRESULT ZanMp4Parser::readCover(const Atom& atom)
{
    Atom child;
    if (!readChildAtom(atom.data(), atom.end(), &child)) return S_OK;
    ULONGLONG pictureAt = child.data() + kDataValueStart;
    if (child.type != kData || child.end() < pictureAt || pictureAt > std::numeric_limits<DWORD>::max()) return S_OK;
    m_record->pictureOffset = static_cast<DWORD>(pictureAt);
    m_record->pictureLength = clampToDword(child.end() - pictureAt);
    return S_OK;
}
