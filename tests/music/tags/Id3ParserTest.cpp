/*
 * Puts together ID3 tags of several versions from frames and checks which fields, picture
 * position, result and status their parsing gives. A frame builder measures its data, tag()
 * measures the joined frames, and the tests put s_body behind the tag to act as the rest of the
 * file. A version 1 tag has a fixed size and goes at the very end instead. Two tests leave this
 * path: one parses a block in memory, the other checks what a file that cannot be opened returns.
 */
#include "TagTestSupport.h"
#include "music/tags/Id3Genres.h"
#include "music/tags/ParserFactory.h"
#include "music/tags/ZanParserImpl.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <platform/files.h>
#include <platform/kernel.h>

using namespace velmora::test;

namespace {

std::string synchsafe(std::uint32_t size)
{
    std::string bytes;
    // Seven bits per byte, highest first, with the top bit left clear. A size of 300 becomes 00 00
    // 02 2C, since 2 * 128 + 44 = 300. Four bytes hold 28 bits, enough for the case just over 16
    // MiB.
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes.push_back(static_cast<char>(size >> shift & 0x7F));
    return bytes;
}

std::string tag(int version, const std::string& frames, char flags = 0)
{
    // The size leaves out the ten bytes of this header. The zero after the version is its
    // revision.
    return std::string("ID3") + static_cast<char>(version) + '\0' + flags + synchsafe(frames.size()) + frames;
}

std::string frame23(const std::string& id, const std::string& data)
{
    // In version 2.3 the frame size is a plain 32-bit number, unlike the size of the tag, and two
    // flag bytes follow it. The ten bytes of the frame header are not counted.
    return id + bigEndian(data.size(), 4) + std::string(2, '\0') + data;
}

std::string frame22(const std::string& id, const std::string& data)
{
    // Version 2.2 has three-letter names, a 3-byte size and no flags, so its frame header takes
    // six bytes, not ten.
    return id + bigEndian(data.size(), 3) + data;
}

std::string latin1(const std::string& text)
{
    // The leading zero is the encoding byte and the last one ends the text. The bytes are copied
    // as they are, so callers pass plain ASCII.
    return '\0' + text + '\0';
}

std::string utf16WithMark(const std::wstring& text)
{
    // Encoding 1 is UTF-16; FF FE marks the low byte as first.
    return "\x01\xFF\xFE" + utf16(text) + std::string(2, '\0');
}

std::string picture(int type, const std::string& bytes, bool wideDescription = false)
{
    // The wide description ends in 72 00 00 00: the letter r and a two-byte terminator. A search
    // for two zero bytes has to step by whole characters, or it would stop one byte early and
    // shift the start of the picture.
    std::string description = wideDescription ? utf16(L"cover") + std::string(2, '\0') : std::string("front") + '\0';
    return std::string(1, wideDescription ? '\x01' : '\x00') + "image/png" + '\0' + static_cast<char>(type)
        + description + bytes;
}

std::string field(const std::string& text, size_t size)
{
    std::string bytes = text.substr(0, size);
    bytes.resize(size, '\0');
    return bytes;
}

std::string version1(const std::string& title, const std::string& artist, const std::string& year, int track, int genre)
{
    // The fields add up to 128 bytes, the fixed size by which the tag is found from the end of a
    // file. The zero after the 28 bytes of comment tells that the next byte is a track number.
    return "TAG" + field(title, 30) + field(artist, 30) + field("Album One", 30) + field(year, 4)
        + field("a comment", 28) + '\0' + static_cast<char>(track) + static_cast<char>(genre);
}

// Some bytes that are neither a tag nor audio, standing for the rest of a file.
const std::string s_body(300, '\x11');

class Id3ParserTest : public testing::Test {
protected:
    ParseOutcome parse(const std::string& bytes) { return m_files.parse("tagged.aac", bytes); }

    TagFiles m_files;
};

TEST_F(Id3ParserTest, Version22FramesFillTheRecord)
{
    // The track text 4/10 gives 4, the part before the slash, and the genre is a number in
    // brackets.
    std::string frames = frame22("TT2", latin1("Old Road")) + frame22("TAL", latin1("Maps"))
        + frame22("TP1", latin1("Ada")) + frame22("TCM", latin1("Bea")) + frame22("TYE", latin1("1987"))
        + frame22("TRK", latin1("4/10")) + frame22("TCO", latin1("(17)"));
    ParseOutcome outcome = parse(tag(2, frames) + s_body);
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_EQ(outcome.tags.status, kTagStatusAudio);
    EXPECT_EQ(outcome.tags.title, L"Old Road");
    EXPECT_EQ(outcome.tags.album, L"Maps");
    EXPECT_EQ(outcome.tags.artist, L"Ada");
    EXPECT_EQ(outcome.tags.composer, L"Bea");
    EXPECT_EQ(outcome.tags.year, L"1987");
    EXPECT_EQ(outcome.tags.trackNumber, 4);
    EXPECT_EQ(outcome.tags.genre, 17u);
}

TEST_F(Id3ParserTest, Version23TextsAreTrimmedAndDecodedByTheirEncoding)
{
    // The texts cover both byte orders, a missing mark, which is read as low byte first, and a
    // note symbol that takes two UTF-16 units. The length 6 keeps the zero bytes of the literal,
    // which would otherwise end it at once.
    std::string frames = frame23("TIT2", latin1("  Spaced Out \t")) + frame23("TALB", utf16WithMark(L"Été à Zürich 🎵"))
        + frame23("TPE1", "\x01" + utf16(L"No Mark")) + frame23("TCOM", "\x01\xFE\xFF" + std::string("\0B\0i\0g", 6))
        + frame23("TYER", "\x01" + utf16(L"2001") + "\x7F") + frame23("TRCK", latin1("12"));
    ParseOutcome outcome = parse(tag(3, frames) + s_body);
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_EQ(outcome.tags.title, L"Spaced Out");
    EXPECT_EQ(outcome.tags.album, L"Été à Zürich 🎵");
    EXPECT_EQ(outcome.tags.artist, L"No Mark");
    EXPECT_EQ(outcome.tags.composer, L"Big");
    EXPECT_EQ(outcome.tags.year, L"2001"); // the odd last byte is dropped
    EXPECT_EQ(outcome.tags.trackNumber, 12);
}

TEST_F(Id3ParserTest, GenreTextIsReadByTheRulesOfItsVersion)
{
    // Version 2.2 takes the number in brackets and ignores what follows it; version 2.3 takes a
    // name, matched with its case. An unmatched text gives kUnknownGenre in 2.3 but leaves the 0
    // of the record in 2.2.
    struct Case {
        int version;
        std::string text;
        DWORD genre;
    } cases[] = {
        { 2, "(17)", 17 },
        { 2, "(9)Metal", 9 },
        { 2, "Rock", 0 }, // another form leaves the genre alone
        { 3, "(17)", kUnknownGenre },
        { 3, "Rock", 17 },
        { 3, "Synthpop", 147 },
        { 3, "rock", kUnknownGenre },
    };
    for (const Case& test : cases) {
        std::string frame = test.version == 2 ? frame22("TCO", latin1(test.text)) : frame23("TCON", latin1(test.text));
        ParseOutcome outcome = parse(tag(test.version, frame) + s_body);
        EXPECT_EQ(outcome.tags.genre, test.genre) << "version 2." << test.version << " \"" << test.text << '"';
    }
}

// TPE1 and TPE2 fill the same field, and neither name outranks the other.
TEST_F(Id3ParserTest, TheLaterArtistFrameWins)
{
    std::string lead = frame23("TPE1", latin1("Lead"));
    std::string band = frame23("TPE2", latin1("Band"));
    EXPECT_EQ(parse(tag(3, lead + band) + s_body).tags.artist, L"Band");
    EXPECT_EQ(parse(tag(3, band + lead) + s_body).tags.artist, L"Lead");
}

TEST_F(Id3ParserTest, FrontCoverIsPreferredAndPointsAtThePictureBytes)
{
    // Type 3 is the front cover, 0 another picture and 4 an artist. An empty expected text means
    // that no picture may be taken, which the length 0 then shows.
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> pictures;
        std::string taken;
        char flags = 0;
        bool wideDescription = false;
    } cases[] = {
        { "artist picture only", { { 4, "ARTIST" } }, "" },
        { "other, then front cover", { { 0, "OTHER" }, { 3, "FRONT" } }, "FRONT" },
        { "front cover, then other", { { 3, "FRONT" }, { 0, "OTHER" } }, "FRONT" },
        { "other alone", { { 0, "OTHER" } }, "OTHER" },
        { "wide description", { { 3, "FRONT" } }, "FRONT", 0, true },
        { "extended header", { { 3, "FRONT" } }, "FRONT", 0x40 },
    };
    for (const Case& test : cases) {
        // Ten zero bytes stand for the extended header. They count in the tag size and must be
        // stepped over, since zeros where a frame is expected look like padding.
        std::string frames = test.flags ? std::string(10, '\0') : "";
        for (const auto& [type, bytes] : test.pictures)
            frames += frame23("APIC", picture(type, bytes, test.wideDescription));
        std::string file = tag(3, frames, test.flags) + s_body;
        ParseOutcome outcome = parse(file);
        EXPECT_EQ(outcome.result, S_OK) << test.name;
        // The sum is made in 64 bits so that it cannot wrap, and a failure stops here because
        // substr throws when the offset lies past the end.
        ASSERT_LE(std::uint64_t { outcome.tags.pictureOffset } + outcome.tags.pictureLength, file.size()) << test.name;
        EXPECT_EQ(file.substr(outcome.tags.pictureOffset, outcome.tags.pictureLength), test.taken) << test.name;
    }
}

TEST_F(Id3ParserTest, PrivateFrameOfTheCollectionOwnerGivesTheCollectionId)
{
    std::string id = "0123456789ABCDEF";
    // The other owner comes first with 16 bytes of its own, so taking the first private frame
    // without looking at its owner would give the wrong id.
    std::string frames = frame23("PRIV", "Other.Owner" + std::string(1, '\0') + "zzzzzzzzzzzzzzzz")
        + frame23("PRIV", "WM/WMCollectionID" + std::string(1, '\0') + id);
    ParseOutcome outcome = parse(tag(3, frames) + s_body);
    // The id fills its 16 bytes with no terminator, so it is compared as a range and not as a C
    // string.
    EXPECT_EQ(std::string(std::begin(outcome.tags.collectionId), std::end(outcome.tags.collectionId)), id);
}

TEST_F(Id3ParserTest, Version1IsReadWhenNoVersion22Or23TagLeads)
{
    std::string version24 = tag(4, frame23("TIT2", latin1("From v2.4")));
    // The leading 2.4 tag holds another title, so the values below can come only from these last
    // 128 bytes.
    std::string version1Tag = version1("Thirty characters of title..!", "Someone", "1999", 7, 8);
    ParseOutcome both = parse(version24 + s_body + version1Tag);
    EXPECT_EQ(both.result, S_OK);
    EXPECT_EQ(both.tags.title, L"Thirty characters of title..!");
    EXPECT_EQ(both.tags.artist, L"Someone");
    EXPECT_EQ(both.tags.album, L"Album One");
    EXPECT_EQ(both.tags.year, L"1999");
    EXPECT_EQ(both.tags.comment, L"a comment");
    EXPECT_EQ(both.tags.trackNumber, 7);
    EXPECT_EQ(both.tags.genre, 8u);

    ParseOutcome alone = parse(version24 + s_body);
    EXPECT_EQ(alone.result, E_FAIL);
    EXPECT_EQ(alone.tags.status, kTagStatusFailed);
    EXPECT_EQ(alone.tags.title, L"");
}

// Every damaged tag gives a clear status, keeps what was read before the damage and reads nothing past a frame.
TEST_F(Id3ParserTest, DamagedTagsGiveAClearStatus)
{
    // A sound frame used as a probe: before the damage it shows that earlier values stay, after it
    // that the parser goes on to the next frame.
    std::string artist = frame23("TPE1", latin1("Kept"));
    // The size near 2^32 belongs to a frame whose data starts at offset 36: 36 + 0xFFFFFFF0 wraps
    // in 32 bits to 20, which would seem to lie inside the tag. An unknown encoding ends the parse
    // with E_FAIL in a picture, but in a text the frame is just passed over.
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT result;
        DWORD status;
        std::wstring artist = L"";
    } cases[] = {
        { "empty file", "", E_FAIL, kTagStatusFailed },
        { "header cut short", "ID3\x03\x00", E_INVALIDARG, kTagStatusFailed },
        { "tag longer than the file", tag(3, artist).substr(0, 14), E_INVALIDARG, kTagStatusFailed },
        { "tag over 16 MiB", "ID3\x03" + std::string(2, '\0') + synchsafe(16 * 1024 * 1024 + 1) + artist, E_FAIL,
            kTagStatusFailed },
        { "zero-size text frame", tag(3, frame23("TIT2", "") + artist), S_OK, kTagStatusAudio, L"Kept" },
        { "frame size near 2^32", tag(3, artist + "TIT2" + bigEndian(0xFFFFFFF0u, 4) + std::string(10, 'x')), S_OK,
            kTagStatusAudio, L"Kept" },
        { "frame past the tag", tag(3, artist + frame23("TALB", latin1("x")).substr(0, 12)), S_OK, kTagStatusAudio,
            L"Kept" },
        { "version 2.2 frame past the tag", tag(2, frame22("TP1", latin1("Kept")) + "TT2\xFF\xFF\xFF"), S_OK,
            kTagStatusAudio, L"Kept" },
        { "picture without MIME terminator", tag(3, frame23("APIC", std::string("\x00image/png", 10)) + artist), S_OK,
            kTagStatusAudio, L"Kept" },
        { "picture without description terminator",
            tag(3, frame23("APIC", std::string("\x00image/png\x00\x03", 12) + "desc") + artist), S_OK, kTagStatusAudio,
            L"Kept" },
        { "picture without wide description terminator",
            tag(3, frame23("APIC", std::string("\x01image/png\x00\x03", 12) + "d\0\0") + artist), S_OK, kTagStatusAudio,
            L"Kept" },
        { "picture of an unknown encoding", tag(3, artist + frame23("APIC", std::string("\x03x\x00\x03", 4))), E_FAIL,
            kTagStatusFailed, L"Kept" },
        { "private frame without its id",
            tag(3, frame23("PRIV", "WM/WMCollectionID" + std::string(1, '\0') + "short") + artist), S_OK,
            kTagStatusAudio, L"Kept" },
        { "wide text of one byte", tag(3, frame23("TIT2", "\x01\x41") + artist), S_OK, kTagStatusAudio, L"Kept" },
        { "text of an unknown encoding", tag(3, frame23("TPE1", "\x03Utf8")), S_OK, kTagStatusAudio },
        { "text without terminator", tag(3, frame23("TPE1", std::string("\x00Kept", 5))), S_OK, kTagStatusAudio,
            L"Kept" },
        { "padding at once", tag(3, std::string(64, '\0')), S_OK, kTagStatusAudio },
    };
    for (const Case& test : cases) {
        ParseOutcome outcome = parse(test.bytes);
        EXPECT_EQ(outcome.result, test.result) << test.name;
        EXPECT_EQ(outcome.tags.status, test.status) << test.name;
        EXPECT_EQ(outcome.tags.artist, test.artist) << test.name;
        // No picture here is complete, so a length other than 0 would point at bytes that are not
        // one.
        EXPECT_EQ(outcome.tags.pictureLength, 0u) << test.name;
    }
}

TEST_F(Id3ParserTest, ParsesABlockInMemory)
{
    std::string bytes = tag(3, frame23("TIT2", latin1("In Memory")));
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    std::unique_ptr<IZanParser> parser;
    // The wanted parser kind is judged as well as the data: the same sound block is refused for
    // kParserMp3 and accepted for kParserId3.
    EXPECT_EQ(createId3ParserOverMemory(&parser, data, bytes.size(), kParserMp3), E_NOTIMPL);
    EXPECT_EQ(createId3ParserOverMemory(&parser, nullptr, bytes.size(), kParserId3), E_INVALIDARG);
    ASSERT_EQ(createId3ParserOverMemory(&parser, data, bytes.size(), kParserId3), S_OK);
    MediaTagInfo tags {};
    EXPECT_EQ(parser->parse(&tags), S_OK);
    EXPECT_EQ(tags.title, L"In Memory");
}

TEST_F(Id3ParserTest, FileThatCannotBeOpenedGivesItsReason)
{
    std::wstring path = m_files.write("held.aac", tag(3, frame23("TIT2", latin1("x"))));
    // The share mode 0 refuses other opens while this handle is held, which is what makes the next
    // read report a locked file.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the hold the read below would succeed, so the test stops here if the open failed.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    MediaTagInfo locked {};
    EXPECT_EQ(readTagsWithParser(path.c_str(), &locked), kTagFileLocked);
    EXPECT_EQ(locked.status, kTagStatusFailed);
    CloseHandle(held);

    MediaTagInfo missing {};
    EXPECT_EQ(readTagsWithParser(L"\\missing.aac", &missing), E_INVALIDARG);
    EXPECT_EQ(missing.status, kTagStatusFailed);
    // A null path gives E_FAIL, a different result from the E_INVALIDARG of a path where nothing
    // is found.
    EXPECT_EQ(readTagsWithParser(nullptr, &missing), E_FAIL);
}

} // namespace
