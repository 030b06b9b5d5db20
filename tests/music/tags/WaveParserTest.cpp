/*
 * Builds RIFF files from chunks and checks the duration, status and format fields the parser reads
 * from them. format() and samples() describe one stream of 8000 bytes a second and riff() puts the
 * header before them, so the seconds given to samples() are the seconds expected back. The table
 * varies the order, size and format tag of the chunks, and a second test starts from a record that
 * is already in use.
 */
#include "TagTestSupport.h"
#include "music/tags/Id3Genres.h"
#include "music/tags/ParserFactory.h"

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

constexpr int kBytesPerSecond = 8000; // 8 kHz, mono, 8 bits

// The length leaves out the zero byte that pads an odd body. INFOx has length 5 but takes six
// bytes, and a parser that ignored the padding would look for the next chunk one byte early.
std::string chunk(const std::string& id, const std::string& body)
{
    return id + littleEndian(body.size(), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string format(int tag, int extraBytes = 0)
{
    return chunk("fmt ",
        littleEndian(tag, 2) + littleEndian(1, 2) + littleEndian(8000, 4) + littleEndian(kBytesPerSecond, 4)
            + littleEndian(1, 2) + littleEndian(8, 2) + std::string(extraBytes, '\0'));
}

std::string samples(double seconds)
{
    return chunk("data", std::string(static_cast<size_t>(seconds * kBytesPerSecond), '\x80'));
}

// The RIFF size counts WAVE and the chunks, but not the eight bytes before them.
std::string riff(const std::string& chunks)
{
    return "RIFF" + littleEndian(4 + chunks.size(), 4) + "WAVE" + chunks;
}

TEST(WaveParserTest, DataChunksAfterTheFormatGiveTheDuration)
{
    // The stated length exceeds the file, so the duration must come from the bytes present: 16000
    // at 8000 a second make 2 seconds.
    std::string streamed = "data" + littleEndian(0xFFFFFFFFu, 4) + std::string(2 * kBytesPerSecond, '\x80');
    // Only data behind the format counts: 2 and 3 seconds add up to 5, while 4 seconds ahead of it
    // are left out. Files that cannot be used give S_FALSE, which SUCCEEDED() accepts, so callers
    // have to look at the status as well.
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT result;
        DWORD status;
        DWORD duration;
    } cases[] = {
        { "PCM", riff(format(1) + samples(3)), S_OK, kTagStatusAudio, 3 },
        { "two data chunks", riff(format(1) + samples(2) + samples(3)), S_OK, kTagStatusAudio, 5 },
        { "data before the format", riff(samples(4) + format(1) + samples(1)), S_OK, kTagStatusAudio, 1 },
        { "format with extra bytes", riff(format(1, 2) + samples(3)), S_OK, kTagStatusAudio, 3 },
        { "odd chunk before the data", riff(format(1) + chunk("LIST", "INFOx") + samples(3)), S_OK, kTagStatusAudio,
            3 },
        { "data longer than the file", riff(format(1)) + streamed, S_OK, kTagStatusAudio, 2 },
        { "compressed format", riff(format(2, 4) + samples(2)), S_OK, kTagStatusAudio, 2 },
        { "unknown format tag", riff(format(0) + samples(2)), S_FALSE, kTagStatusFailed, 0 },
        { "format chunk too short", riff(chunk("fmt ", std::string(10, '\1')) + samples(2)), S_FALSE, kTagStatusFailed,
            0 },
        { "not RIFF", "RIFX" + riff(format(1)).substr(4), S_FALSE, kTagStatusFailed, 0 },
        { "RIFF but not WAVE", "RIFF" + littleEndian(4, 4) + "AVI ", S_FALSE, kTagStatusFailed, 0 },
        { "empty file", "", S_FALSE, kTagStatusFailed, 0 },
    };
    TagFiles files;
    for (const Case& test : cases) {
        ParseOutcome outcome = files.parse("sound.wav", test.bytes);
        EXPECT_EQ(outcome.result, test.result) << test.name;
        EXPECT_EQ(outcome.tags.status, test.status) << test.name;
        EXPECT_EQ(outcome.tags.duration, test.duration) << test.name;
    }
}

TEST(WaveParserTest, RecordIsClearedAndFilledFromTheFormat)
{
    TagFiles files;
    std::wstring path = files.write("sound.wave", riff(format(1) + samples(1)));
    std::unique_ptr<IZanParser> parser;
    ASSERT_EQ(createParser(&parser, path.c_str(), kParserFromPath), S_OK);
    MediaTagInfo tags {};
    // An old title shows whether parse() clears the record first or only overwrites the fields it
    // finds.
    tags.title = L"left over";
    EXPECT_EQ(parser->parse(&tags), S_OK);
    EXPECT_EQ(tags.title, L"");
    EXPECT_EQ(tags.genre, kUnknownGenre);
    EXPECT_EQ(tags.sampleRate, 8000u);
    // 8000 samples of 8 bits in one channel make 64000 bits a second; the format chunk itself
    // states 8000 bytes.
    EXPECT_EQ(tags.dataRate, 64000u);
    EXPECT_EQ(tags.channelMode, kChannelModeMono);
}

} // namespace
