/*
 * Assembles MP4 files atom by atom and checks the record the parser fills from them. The builders
 * nest: atom() puts size and type before a payload, the track and item list builders wrap atoms in
 * their containers, and file() puts the result in a moov behind ftyp and mdat. The fixture parses
 * the bytes as song.m4a; two tests choose another name, one to go through readMediaInfo and one
 * for the 3gp extension. The last test damages sizes and nesting and expects what was read before
 * the damage to survive.
 */
#include "TagTestSupport.h"
#include "music/tags/Id3Genres.h"
#include "music/tags/MediaTypeTable.h"

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// The size counts its own four bytes and the four of the type, so an empty payload gives 8. type
// must be exactly four bytes long.
std::string atom(const std::string& type, const std::string& payload)
{
    return bigEndian(8 + payload.size(), 4) + type + payload;
}

std::string zeros(size_t count)
{
    return std::string(count, '\0');
}

// Version 0 of the header: the 12 zero bytes are version, flags and two four-byte times. The 80 at
// the end fill the body up to its full 100 bytes.
std::string movieHeader(std::uint32_t timeScale, std::uint32_t duration)
{
    return atom("mvhd", zeros(12) + bigEndian(timeScale, 4) + bigEndian(duration, 4) + zeros(80));
}

// The first byte selects version 1, in which the two times and the duration take eight bytes each.
// The 19 zero bytes are therefore 3 of flags and 16 of times, while the time scale keeps its four
// bytes.
std::string movieHeader64(std::uint32_t timeScale, std::uint64_t duration)
{
    return atom("mvhd", "\x01" + zeros(19) + bigEndian(timeScale, 4) + bigEndian(duration, 8) + zeros(80));
}

// The sample rate field is a 16.16 number. Only its upper half is written from the argument, so
// the rate must stay below 65536.
std::string audioEntry(const std::string& type, int channels, int sampleSize, int sampleRate)
{
    return atom(type,
        zeros(6) + bigEndian(1, 2) + zeros(8) + bigEndian(channels, 2) + bigEndian(sampleSize, 2) + zeros(4)
            + bigEndian(sampleRate, 2) + zeros(2));
}

std::string videoEntry(const std::string& type)
{
    return atom(type, zeros(6) + bigEndian(1, 2) + zeros(16) + bigEndian(320, 2) + bigEndian(240, 2) + zeros(50));
}

// The track header holds width and height as 16.16 numbers, hence the shift by 16. The sample
// entry sits in stsd behind version, flags and an entry count of 1, and the parser has to go down
// through mdia, minf and stbl to reach it.
std::string track(const std::string& sampleEntry, int width = 0, int height = 0)
{
    std::string header = atom("tkhd", zeros(76) + bigEndian(width << 16, 4) + bigEndian(height << 16, 4));
    std::string descriptions = atom("stsd", zeros(4) + bigEndian(1, 4) + sampleEntry);
    return atom("trak", header + atom("mdia", atom("minf", atom("stbl", descriptions))));
}

// The flags tell how to read the value. In these tests 1 goes with UTF-8 text, 0 with UTF-16 text
// and binary numbers, and 13 with the cover.
std::string data(std::uint32_t flags, const std::string& value)
{
    return atom("data", bigEndian(flags, 4) + zeros(4) + value);
}

// meta carries four bytes of version and flags before its children. A walk that did not skip them
// would take them for the size of hdlr.
std::string items(const std::string& list)
{
    return atom("udta", atom("meta", zeros(4) + atom("hdlr", zeros(25)) + atom("ilst", list)));
}

// The text starts after six bytes and ends with a zero, unlike the value of a data atom, which has
// no terminator here.
std::string textAtom(const std::string& type, const std::string& text)
{
    return atom(type, zeros(4) + bigEndian(0x15C7, 2) + text + '\0');
}

// mdat stands before moov, so the parser has to step over the media data to find the movie. The
// moov atom starts at byte 100.
std::string file(const std::string& movie)
{
    return atom("ftyp", "M4A " + zeros(4) + "M4A mp42isom") + atom("mdat", zeros(64)) + atom("moov", movie);
}

// Each test gets a fixture and device of its own. Within a test the rows share the name song.m4a,
// so every write has to replace the bytes of the row before.
class Mp4ParserTest : public testing::Test {
protected:
    ParseOutcome parse(const std::string& bytes) { return m_files.parse("song.m4a", bytes); }

    TagFiles m_files;
};

TEST_F(Mp4ParserTest, SampleEntriesTellAudioFromVideo)
{
    std::string audio = track(audioEntry("mp4a", 2, 16, 44100));
    std::string video = track(videoEntry("avc1"), 320, 240);
    // One video entry decides for video, whichever track comes first. An entry of no listed type
    // leaves the status at failed, yet parse() still returns S_OK, so the result alone does not
    // say that a track was recognised.
    struct Case {
        const char* name;
        std::string movie;
        DWORD status;
    } cases[] = {
        { "audio only", audio, kTagStatusAudio },
        { "audio, then video", audio + video, kTagStatusVideo },
        { "video, then audio", video + audio, kTagStatusVideo },
        { "narrow-band speech", track(audioEntry("samr", 1, 16, 8000)), kTagStatusAudio },
        { "an entry of no listed type", track(videoEntry("hvc1")), kTagStatusFailed },
    };
    for (const Case& test : cases) {
        ParseOutcome outcome = parse(file(test.movie));
        EXPECT_EQ(outcome.result, S_OK) << test.name;
        EXPECT_EQ(outcome.tags.status, test.status) << test.name;
    }
    ParseOutcome both = parse(file(video + audio));
    EXPECT_EQ(both.tags.videoWidth, 320u);
    EXPECT_EQ(both.tags.videoHeight, 240u);
    EXPECT_EQ(both.tags.channelMode, kChannelModeStereo);
    EXPECT_EQ(both.tags.sampleRate, 44100u);
    // The rate is the product of the entry's fields and so counts bits: 44100 * 16 * 2 = 1411200
    // per second.
    EXPECT_EQ(both.tags.dataRate, 44100u * 16 * 2);
}

TEST_F(Mp4ParserTest, ContainerOfAnUnlistedEntryCountsAsVideo)
{
    // The parser alone leaves the status of this track at failed. readMediaInfo then falls back to
    // the default kind of mp4 and sets the status to match.
    std::wstring path = m_files.write("clip.mp4", file(track(videoEntry("hvc1"))));
    MediaTagInfo tags {};
    DWORD kind = 0;
    EXPECT_EQ(readMediaInfo(path.c_str(), path.size(), &kind, &tags), S_OK);
    EXPECT_EQ(kind, kMediaKindVideo);
    EXPECT_EQ(tags.status, kTagStatusVideo);
}

TEST_F(Mp4ParserTest, MovieHeaderGivesWholeSecondsRoundedUp)
{
    // 1001 units at 1000 a second are 1.001 seconds and give 2, while an exact 5000 stays 5. Three
    // times 2^32 seconds do not fit a DWORD and are held at its largest value. An mvhd of ten
    // bytes ends before its duration field and gives 0.
    struct Case {
        std::string header;
        DWORD duration;
    } cases[] = {
        { movieHeader(1000, 1001), 2 },
        { movieHeader(1000, 5000), 5 },
        { movieHeader64(48000, 480000), 10 },
        { movieHeader64(1, 0x100000000ull * 3), 0xFFFFFFFFu },
        { movieHeader(0, 5000), 0 }, // no time scale, no duration
        { atom("mvhd", zeros(10)), 0 },
    };
    for (const Case& test : cases)
        EXPECT_EQ(parse(file(test.header)).tags.duration, test.duration);
}

TEST_F(Mp4ParserTest, ItemListFillsTheRecord)
{
    std::string cover = "\x89PNG-picture-bytes";
    // \251 is an octal escape because it ends after three digits; the hex form \xA9 would also
    // swallow the a of alb. The track number sits in the fourth byte of its value, and disk has
    // the same shape with another number, so mixing up the two would show.
    std::string list = atom("\251nam", data(1, "Ångström")) + atom("\251ART", data(1, "Artist"))
        + atom("\251alb", data(1, "Album")) + atom("\251cmt", data(0, utf16(L"Wide comment")))
        + atom("\251com", data(1, "Composer")) + atom("trkn", data(0, zeros(3) + "\x05" + zeros(4)))
        + atom("disk", data(0, zeros(3) + "\x02" + zeros(2))) + atom("covr", data(13, cover));
    std::string bytes = file(movieHeader(600, 6000) + items(list));
    ParseOutcome outcome = parse(bytes);
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_EQ(outcome.tags.title, L"Ångström");
    EXPECT_EQ(outcome.tags.artist, L"Artist");
    EXPECT_EQ(outcome.tags.album, L"Album");
    EXPECT_EQ(outcome.tags.comment, L"Wide comment");
    EXPECT_EQ(outcome.tags.composer, L"Composer");
    EXPECT_EQ(outcome.tags.trackNumber, 5); // the disc number is not a track number
    EXPECT_EQ(outcome.tags.duration, 10u);
    // The picture offset counts from the start of the file, not of the atom, so it cuts the cover
    // straight out of the whole byte string.
    EXPECT_EQ(bytes.substr(outcome.tags.pictureOffset, outcome.tags.pictureLength), cover);
}

TEST_F(Mp4ParserTest, GenreIsANumberFromOneOrAName)
{
    // Genre numbers in the file count from 1 and those in the record from 0, so 18 becomes 17. The
    // number 0 has no entry before the first and must not wrap round. Jazz as text and the number
    // 9 both lead to 8.
    struct Case {
        const char* name;
        std::string genre;
        DWORD expected;
    } cases[] = {
        { "list number 18", atom("gnre", data(0, bigEndian(18, 2))), 17 },
        { "one-byte number", atom("gnre", data(0, "\x09")), 8 },
        { "number 0", atom("gnre", data(0, bigEndian(0, 2))), kUnknownGenre },
        { "number past the list", atom("gnre", data(0, bigEndian(300, 2))), kUnknownGenre },
        { "text atom", textAtom("gnre", "Jazz"), 8 },
    };
    for (const Case& test : cases)
        EXPECT_EQ(parse(file(items(test.genre))).tags.genre, test.expected) << test.name;
}

TEST_F(Mp4ParserTest, TextAtomsOfTheUserDataAreRead)
{
    // These atoms stand directly in udta, without meta and ilst around them, and perf fills the
    // artist.
    std::string userData
        = atom("udta", textAtom("titl", "Title") + textAtom("perf", "Performer") + textAtom("albm", "Album"));
    ParseOutcome outcome = m_files.parse("clip.3gp", file(userData));
    EXPECT_EQ(outcome.tags.title, L"Title");
    EXPECT_EQ(outcome.tags.artist, L"Performer");
    EXPECT_EQ(outcome.tags.album, L"Album");
}

TEST_F(Mp4ParserTest, DamagedAtomTreesEndTheWalk)
{
    std::string title = items(atom("\251nam", data(1, "Kept")));
    std::string deep = movieHeader(1, 7);
    // The duration of 7 ends up below 40 nested moov atoms. The row expects 0, so the walk must
    // give up before it gets there, without reporting a failure.
    for (int level = 0; level < 40; ++level)
        deep = atom("moov", deep);
    // The default title and duration describe a record into which nothing was read, so a row names
    // them only where data must survive. In the 64-bit rows a size of 1 means that the real size
    // follows the type in eight bytes: 16 of header plus 108 of mvhd, whereas 9 is less than the
    // header alone. The cut at 150 bytes falls inside hdlr, ahead of both title and mvhd.
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT result;
        std::wstring title = L"";
        DWORD duration = 0;
    } cases[] = {
        { "empty file", "", S_OK },
        { "atom of size 0", file(title) + bigEndian(0, 4) + "free", E_FAIL, L"Kept" },
        { "atom of size 3", file(title) + bigEndian(3, 4) + "free" + zeros(8), E_FAIL, L"Kept" },
        { "64-bit size", bigEndian(1, 4) + "moov" + bigEndian(16 + 108, 8) + movieHeader(10, 30), S_OK, L"", 3 },
        { "64-bit size below its header", bigEndian(1, 4) + "moov" + bigEndian(9, 8) + zeros(8), E_FAIL },
        { "nesting 40 deep", deep, S_OK },
        { "child larger than its parent", atom("moov", bigEndian(5000, 4) + "udta" + atom("free", "")) + file(title),
            S_OK, L"Kept" },
        { "file cut inside the movie", file(title + movieHeader(1, 9)).substr(0, 150), S_OK },
        { "data atom too short", file(items(atom("\251nam", data(1, "")))), S_OK },
        { "data atom past its item", file(items(atom("\251nam", bigEndian(4000, 4) + "data" + zeros(12)))), S_OK },
        { "tiny containers", atom("moov", atom("stsd", "") + atom("meta", "") + atom("udta", "")), S_OK },
        { "title of the wrong kind", file(items(atom("\251nam", data(0, "\x01\x02")))), S_OK },
        { "text atom too short", atom("udta", atom("titl", zeros(3))), S_OK },
    };
    for (const Case& test : cases) {
        ParseOutcome outcome = parse(test.bytes);
        // A bad size at the top level fails the parse, while damage inside a container ends only
        // that container: the row with the oversized child still reads the title from the moov
        // after it.
        EXPECT_EQ(outcome.result, test.result) << test.name;
        // No row holds a track, so the status stays at failed even where the result is S_OK.
        EXPECT_EQ(outcome.tags.status, kTagStatusFailed) << test.name;
        EXPECT_EQ(outcome.tags.title, test.title) << test.name;
        EXPECT_EQ(outcome.tags.duration, test.duration) << test.name;
    }
}

} // namespace
