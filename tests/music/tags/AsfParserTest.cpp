/*
 * Builds ASF headers byte by byte as strings, then checks the result code and tag record that come
 * back when they are parsed as a file. The builders nest: field bytes become a body, object() puts
 * an identifier and size before it, and asf() joins the objects under a header with its own size
 * and count. Sizes are measured from finished strings, so inner parts have to be complete before
 * they are wrapped. The damage cases write a size or count by hand or cut a finished string,
 * because the builders keep these numbers consistent.
 */
#include "TagTestSupport.h"
#include "music/tags/Id3Genres.h"

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// An identifier in the byte order of the file, from its published form.
std::string identifier(const std::string& text)
{
    auto byte = [&text](size_t at) { return static_cast<char>(std::stoi(text.substr(at, 2), nullptr, 16)); };
    std::string bytes;
    // Offsets of the hex pairs in the 36-character text. The first three groups are stored low
    // byte first and the last two as written, so 75B22630-668E-11CF-A6D9 becomes 30 26 B2 75, 8E
    // 66, CF 11, A6 D9. In another order the bytes would match no object.
    for (size_t at : { 6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34 })
        bytes.push_back(byte(at));
    return bytes;
}

const std::string s_header = identifier("75B22630-668E-11CF-A6D9-00AA0062CE6C");
const std::string s_fileProperties = identifier("8CABDCA1-A947-11CF-8EE4-00C00C205365");
const std::string s_streamProperties = identifier("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
const std::string s_contentDescription = identifier("75B22633-668E-11CF-A6D9-00AA0062CE6C");
const std::string s_extendedDescription = identifier("D2D0A440-E307-11D2-97F0-00A0C95EA850");
const std::string s_contentBranding = identifier("2211B3FA-BD23-11D2-B4B7-00A0C955FC6E");
const std::string s_headerExtension = identifier("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
const std::string s_audioMedia = identifier("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
const std::string s_videoMedia = identifier("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");
const std::string s_dataObject = identifier("75B22636-668E-11CF-A6D9-00AA0062CE6C");

std::string object(const std::string& id, const std::string& body)
{
    // The stored size counts the 16 bytes of the identifier and the 8 of the size itself, so an
    // empty body gives 24, the least a sound object can state.
    return id + littleEndian(24 + body.size(), 8) + body;
}

// A header object of the objects (count as given, or their number), followed by an empty data object.
std::string asf(const std::vector<std::string>& objects, int count = -1)
{
    std::string body;
    for (const std::string& part : objects)
        body += part;
    // The 30 is identifier (16), size (8), count (4) and two reserved bytes; the data object lies
    // outside the header size. A negative count means the real number of objects, while zero or
    // more is written as given, so a test can claim objects that are not there.
    return s_header + littleEndian(30 + body.size(), 8) + littleEndian(count < 0 ? objects.size() : count, 4)
        + "\x01\x02" + body + object(s_dataObject, std::string(26, '\0'));
}

// playDuration is in units of 100 nanoseconds and includes the preroll, which is in milliseconds,
// so a reader has to bring both to one unit before it subtracts.
std::string fileProperties(std::uint64_t playDuration, std::uint64_t prerollMilliseconds, std::uint32_t flags = 2)
{
    return object(s_fileProperties,
        std::string(40, '\0') + littleEndian(playDuration, 8) + littleEndian(playDuration, 8)
            + littleEndian(prerollMilliseconds, 8) + littleEndian(flags, 4) + std::string(12, '\0'));
}

std::string streamProperties(const std::string& type, const std::string& typeData)
{
    // A fixed part of 54 bytes comes before typeData and states its length, which differs by
    // stream: 18 bytes from audioStream, 11 from videoStream.
    return object(s_streamProperties,
        type + std::string(16, '\0') + std::string(8, '\0') + littleEndian(typeData.size(), 4) + littleEndian(0, 4)
            + littleEndian(1, 2) + std::string(4, '\0') + typeData);
}

std::string audioStream(int channels)
{
    return streamProperties(s_audioMedia,
        littleEndian(0x161, 2) + littleEndian(channels, 2) + littleEndian(44100, 4) + littleEndian(8000, 4)
            + littleEndian(2973, 2) + littleEndian(16, 2) + littleEndian(0, 2));
}

std::string videoStream()
{
    return streamProperties(s_videoMedia, littleEndian(640, 4) + littleEndian(360, 4) + '\x02' + littleEndian(0, 2));
}

std::string wide(const std::wstring& text)
{
    return utf16(text) + std::string(2, '\0');
}

std::string contentDescription(const std::wstring& title, const std::wstring& author)
{
    // Five 2-byte lengths come before the texts; the six zero bytes are the last three, for texts
    // left out. Lengths count bytes with the terminator, so "Kept" gives 10 and an empty author 2.
    return object(s_contentDescription,
        littleEndian(wide(title).size(), 2) + littleEndian(wide(author).size(), 2) + std::string(6, '\0') + wide(title)
            + wide(author));
}

std::string descriptor(const std::wstring& name, int type, const std::string& value)
{
    return littleEndian(wide(name).size(), 2) + wide(name) + littleEndian(type, 2) + littleEndian(value.size(), 2)
        + value;
}

std::string textDescriptor(const std::wstring& name, const std::wstring& value)
{
    return descriptor(name, 0, wide(value));
}

std::string attributes(const std::vector<std::string>& descriptors)
{
    std::string body = littleEndian(descriptors.size(), 2);
    for (const std::string& part : descriptors)
        body += part;
    return object(s_extendedDescription, body);
}

class AsfParserTest : public testing::Test {
protected:
    ParseOutcome parse(const std::string& bytes) { return m_files.parse("song.wma", bytes); }

    TagFiles m_files;
};

TEST_F(AsfParserTest, PropertiesGiveDurationAndStreams)
{
    // 81,150,000 units are 8.115 seconds; less the 3.1 seconds of preroll that leaves 5.015, and
    // the fraction is dropped.
    std::string fiveSecondsAfterPreroll = fileProperties(81150000, 3100);
    ParseOutcome audio = parse(asf({ fiveSecondsAfterPreroll, audioStream(1) }));
    EXPECT_EQ(audio.result, S_OK);
    EXPECT_EQ(audio.tags.status, kTagStatusAudio);
    EXPECT_EQ(audio.tags.duration, 5u);
    EXPECT_EQ(audio.tags.genre, kUnknownGenre);
    EXPECT_EQ(audio.tags.channelMode, kChannelModeMono);
    EXPECT_EQ(audio.tags.sampleRate, 44100u);
    EXPECT_EQ(audio.tags.dataRate, 1000u);

    EXPECT_EQ(parse(asf({ fileProperties(81150000, 3100, 1) })).tags.duration, 0u); // a live stream
    // One second less 3.1 would be negative, and in unsigned arithmetic would wrap to a huge
    // duration, hence the 0.
    EXPECT_EQ(parse(asf({ fileProperties(10000000, 3100) })).tags.duration, 0u); // shorter than its preroll

    // The video stream decides the status in either order, so an audio stream read after it must
    // not set the status back.
    for (const auto& streams : { std::vector { audioStream(2), videoStream() }, { videoStream(), audioStream(2) } }) {
        ParseOutcome video = parse(asf(streams));
        EXPECT_EQ(video.tags.status, kTagStatusVideo);
        EXPECT_EQ(video.tags.videoWidth, 640u);
        EXPECT_EQ(video.tags.videoHeight, 360u);
    }
}

TEST_F(AsfParserTest, DescriptionAndAttributesFillTheRecord)
{
    std::string description = contentDescription(L"Plain Title", L"Author");
    // The album name is accepted in lower case, and WM/TRACK carries a title rather than a number.
    // The sort order attribute must leave the artist alone, and the second WM/TrackNumber, a
    // number instead of text, must not turn 12 into 99.
    std::string later = attributes({
        textDescriptor(L"wm/albumtitle", L"Lower Case Album"),
        textDescriptor(L"WM/TRACK", L"Attribute Title"),
        textDescriptor(L"WM/TrackNumber", L"12"),
        textDescriptor(L"WM/Genre", L"Rock"),
        textDescriptor(L"DATE", L"2004"),
        textDescriptor(L"WM/Composer", L"Composer"),
        textDescriptor(L"WM/AlbumArtistSortOrder", L"Sorted Away"),
        descriptor(L"WM/TrackNumber", 3, littleEndian(99, 4)),
        descriptor(L"IsVBR", 2, littleEndian(1, 4)),
    });
    ParseOutcome outcome = parse(asf({ description, later, object(s_headerExtension, std::string(22, '\0')) }));
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_EQ(outcome.tags.title, L"Attribute Title");
    EXPECT_EQ(outcome.tags.artist, L"Author");
    EXPECT_EQ(outcome.tags.album, L"Lower Case Album");
    EXPECT_EQ(outcome.tags.trackNumber, 12);
    EXPECT_EQ(outcome.tags.genre, 17u);
    EXPECT_EQ(outcome.tags.year, L"2004");
    EXPECT_EQ(outcome.tags.composer, L"Composer");

    // With the same two objects swapped the description wins: the title comes from whichever
    // object is read last.
    EXPECT_EQ(parse(asf({ later, description })).tags.title, L"Plain Title");
}

TEST_F(AsfParserTest, PicturesPointAtTheirBytesInTheFile)
{
    std::string banner = "BANNER-IMAGE";
    std::string branding = object(
        s_contentBranding, littleEndian(1, 4) + littleEndian(banner.size(), 4) + banner + std::string(8, '\0'));
    std::string bytes = asf({ branding });
    ParseOutcome outcome = parse(bytes);
    EXPECT_EQ(bytes.substr(outcome.tags.pictureOffset, outcome.tags.pictureLength), banner);

    std::string cover = "COVER-BYTES";
    // The length 14 is needed because the literal starts with a zero byte, where a plain C string
    // would end. It covers the encoding, the MIME type with its terminator, picture type 3 and an
    // empty description.
    std::string apic = std::string("\x00image/jpeg\x00\x03\x00", 14) + cover;
    std::string frame = "APIC" + bigEndian(apic.size(), 4) + std::string(2, '\0') + apic;
    // The size field takes seven bits per byte and its upper three bytes are zero here, so the
    // frame must stay under 128 bytes; it has 10 + 14 + 11 = 35.
    std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x00", 9) + static_cast<char>(frame.size()) + frame;
    // The picture now lies in a tag inside an attribute inside an object, yet its offset must
    // still count from the start of the file.
    bytes = asf({ attributes({ descriptor(L"ID3", 1, id3) }) });
    outcome = parse(bytes);
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_EQ(bytes.substr(outcome.tags.pictureOffset, outcome.tags.pictureLength), cover);
}

TEST_F(AsfParserTest, DamagedHeadersGiveAClearStatus)
{
    std::string title = contentDescription(L"Kept", L"");
    std::string valid = asf({ title });
    std::string notReserved = valid;
    notReserved[29] = 1;
    // The stated size alone is large; the string ends right after the title. E_OUTOFMEMORY instead
    // of the E_UNEXPECTED of a cut header shows that the size itself is refused.
    std::string huge = s_header + littleEndian(500024, 8) + littleEndian(1, 4) + "\x01\x02" + title;
    std::string cutShort = valid.substr(0, 40);
    std::string truncatedId3 = std::string("ID3\x03\x00\x00\x00\x00\x7F\x7F", 10) + "APIC";
    // Where a title is expected, it stands before the damage and has to survive it. For the
    // attribute value past its object, the first 22 bytes keep the name length (2), name (18) and
    // type (2), and a value length of 900 follows with no value behind it.
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT result;
        std::wstring title = L"";
    } cases[] = {
        { "not ASF", std::string(64, 'x'), E_FAIL },
        { "empty file", "", E_FAIL },
        { "second reserved byte not 2", notReserved, E_FAIL },
        { "header of 500,000 bytes", huge, E_OUTOFMEMORY },
        { "header cut short", cutShort, E_UNEXPECTED },
        { "more objects counted than held", asf({ title }, 3), E_UNEXPECTED, L"Kept" },
        { "object past the header", asf({ title, s_fileProperties + littleEndian(5000, 8) }), E_FAIL, L"Kept" },
        { "object smaller than its header", asf({ title, s_fileProperties + littleEndian(3, 8) }), E_FAIL, L"Kept" },
        { "properties cut short", asf({ title, object(s_fileProperties, std::string(20, '\0')) }), E_UNEXPECTED,
            L"Kept" },
        { "description longer than its object",
            asf({ object(s_contentDescription, littleEndian(400, 2) + std::string(8, '\0') + "ab") }), E_UNEXPECTED },
        { "attribute value past its object",
            asf({ title,
                object(s_extendedDescription,
                    littleEndian(1, 2) + descriptor(L"WM/Genre", 0, "").substr(0, 22) + littleEndian(900, 2)) }),
            E_UNEXPECTED, L"Kept" },
        { "unknown value type last", asf({ title, attributes({ descriptor(L"WM/Year", 9, "1234") }) }), E_FAIL,
            L"Kept" },
        { "embedded tag larger than its value", asf({ title, attributes({ descriptor(L"ID3", 1, truncatedId3) }) }),
            S_OK, L"Kept" },
    };
    // The status is failed even for the case whose result is S_OK, so the two have to be checked
    // separately. None of these headers describes a stream.
    for (const Case& test : cases) {
        ParseOutcome outcome = parse(test.bytes);
        EXPECT_EQ(outcome.result, test.result) << test.name;
        EXPECT_EQ(outcome.tags.status, kTagStatusFailed) << test.name;
        EXPECT_EQ(outcome.tags.title, test.title) << test.name;
        EXPECT_EQ(outcome.tags.pictureLength, 0u) << test.name;
    }
}

} // namespace
