/*
 * Builds MP3 streams from frame headers with silent payloads and checks the duration, the rates
 * and the sampling positions the parser derives from them. A FrameKind supplies header and length,
 * frames() repeats it for a given time, and id3Tag() can be put in front. Most tests go through
 * TagFiles::parse, but the sampling test creates the parser itself because it also asks for the
 * number of frames found.
 */
#include "TagTestSupport.h"
#include "music/tags/ZanMp3Parser.h"

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// The array of five admits only literals of four bytes plus the terminator, and the explicit
// length keeps zero bytes inside the header.
std::string header(const char (&bytes)[5])
{
    return std::string(bytes, 4);
}

// length is the whole frame in bytes, header included. For the MPEG-1 layer III entry, 144 *
// 128000 / 44100 rounded down gives 417.
struct FrameKind {
    const char* name;
    std::string header;
    size_t length;
    DWORD samples;
    DWORD sampleRate;
    DWORD kilobitsPerSecond;
};

const FrameKind s_mpeg1Layer3 { "MPEG-1 layer III", header("\xFF\xFB\x90\x00"), 417, 1152, 44100, 128 };

// s_mpeg1Layer3 must stay defined above this array, which copies it at start-up: objects of one
// source file are initialised in the order of their definitions.
const FrameKind s_frameKinds[] = {
    s_mpeg1Layer3,
    { "MPEG-1 layer II", header("\xFF\xFD\xA4\x00"), 576, 1152, 48000, 192 },
    { "MPEG-1 layer I", header("\xFF\xFF\x18\xC0"), 48, 384, 32000, 32 },
    { "MPEG-2 layer III", header("\xFF\xF3\x80\x00"), 208, 576, 22050, 64 },
    { "MPEG-2.5 layer III", header("\xFF\xE3\x18\x00"), 72, 576, 8000, 8 },
};

// Frames of one kind with silent payloads, lasting about the seconds given.
std::string frames(const FrameKind& kind, double seconds)
{
    // Rounded down to whole frames: six seconds of MPEG-1 layer III give 229 frames, or about 5.98
    // seconds.
    size_t count = static_cast<size_t>(seconds * kind.sampleRate / kind.samples);
    std::string frame = kind.header + std::string(kind.length - 4, '\0');
    std::string bytes;
    for (size_t index = 0; index < count; ++index)
        bytes += frame;
    return bytes;
}

std::string id3Tag(const std::string& frames, size_t padding)
{
    std::string body = frames + std::string(padding, '\0');
    std::string size;
    // An ID3v2 size keeps seven bits in each of its four bytes, highest first, and leaves out the
    // ten-byte tag header. A body of 300 bytes is written as 00 00 02 2C.
    for (int shift = 21; shift >= 0; shift -= 7)
        size.push_back(static_cast<char>(body.size() >> shift & 0x7F));
    return std::string("ID3\x03\x00\x00", 6) + size + body;
}

TEST(Mp3ParserTest, DurationAndRatesComeFromTheSampledFrames)
{
    TagFiles files;
    for (const FrameKind& kind : s_frameKinds) {
        ParseOutcome outcome = files.parse("tone.mp3", frames(kind, 6.0));
        EXPECT_EQ(outcome.result, S_OK) << kind.name;
        EXPECT_EQ(outcome.tags.status, kTagStatusAudio) << kind.name;
        EXPECT_NEAR(outcome.tags.duration, 6.0, 1.0) << kind.name;
        EXPECT_EQ(outcome.tags.sampleRate, kind.sampleRate) << kind.name;
        // One kilobit per second is 125 bytes per second, so 128 becomes 16000.
        EXPECT_EQ(outcome.tags.dataRate, kind.kilobitsPerSecond * 125) << kind.name;
    }
}

TEST(Mp3ParserTest, ChunksAreSampledAfterTheFirstEighth)
{
    // 800 KB of silence with one frame header at each place a chunk starts, and one before the first.
    std::string bytes(800 * 1024, '\0');
    const size_t step = bytes.size() / 8;
    // This header lies in the middle of the first eighth. If the parser sampled there too, it
    // would find eight frames instead of seven.
    bytes.replace(step / 2, 4, s_mpeg1Layer3.header);
    size_t chunks = 0;
    // The stride must match the parser's own. With a step of 102400 the starts are 102400, 205821
    // and so on up to 722926; the next would lie past the end.
    for (size_t start = step; start < bytes.size(); start += step + 1021, ++chunks)
        bytes.replace(start, 4, s_mpeg1Layer3.header);
    TagFiles files;
    std::wstring path = files.write("sparse.mp3", bytes);
    ZanMp3Parser parser(path.c_str());
    MediaTagInfo tags {};
    EXPECT_EQ(parser.parse(&tags), S_OK);
    EXPECT_EQ(chunks, 7u);
    EXPECT_EQ(parser.framesFound(), chunks);
    EXPECT_EQ(tags.fileSize, bytes.size());
}

TEST(Mp3ParserTest, TagAtTheStartIsNotCountedAsAudio)
{
    std::string title = std::string("TIT2") + std::string("\x00\x00\x00\x06\x00\x00", 6) + std::string("\x00Title", 6);
    TagFiles files;
    // Six seconds of frames take about 95 KB, far less than the 300 KB of padding. Counted as
    // audio, the tag would stretch the duration to about 25 seconds.
    ParseOutcome outcome = files.parse("cover.mp3", id3Tag(title, 300 * 1024) + frames(s_mpeg1Layer3, 6.0));
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_EQ(outcome.tags.title, L"Title");
    EXPECT_NEAR(outcome.tags.duration, 6.0, 1.0);
}

TEST(Mp3ParserTest, FileWithoutFramesFails)
{
    std::string freeFormat = header("\xFF\xFB\x02\x00") + std::string(400, '\0'); // bit rate index 0, padding set
    // In the oversized tag the size bytes 05 00 00 00 announce 10 MB, so the frames behind the
    // header lie inside the tag. FF EB has the sync bits, but its version bits are the value MPEG
    // reserves.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "silence", std::string(64 * 1024, '\0') },
        { "free format frames", freeFormat + freeFormat + freeFormat },
        { "tag larger than the file", std::string("ID3\x03\x00\x00\x05\x00\x00\x00", 10) + frames(s_mpeg1Layer3, 0.5) },
        { "reserved version", std::string(4000, '\0') + header("\xFF\xEB\x90\x00") + std::string(4000, '\0') },
    };
    TagFiles files;
    for (const Case& test : cases) {
        ParseOutcome outcome = files.parse("broken.mp3", test.bytes);
        EXPECT_EQ(outcome.result, E_FAIL) << test.name;
        EXPECT_EQ(outcome.tags.status, kTagStatusFailed) << test.name;
    }
}

} // namespace
