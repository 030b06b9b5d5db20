/*
 * Checks how a path's extension decides its type, kind, parser and display name, and how
 * readMediaInfo turns a path into a kind and a tag record. The lookup tests pass plain strings,
 * usually with an explicit length, and need no file. The last two tests set up a TagFiles device:
 * one covers refused calls and a playlist, the other writes files with unreadable content and
 * expects a default kind. Table rows are reported with their path or name, so a failing row can be
 * found from its message.
 */
#include "music/tags/MediaTypeTable.h"

#include "TagTestSupport.h"
#include "music/tags/MediaPaths.h"
#include "music/tags/ParserFactory.h"

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// The view ends before the terminator, so its size() is the length that the tested functions take
// beside the pointer. The text must be terminated and not null.
std::wstring_view view(const wchar_t* text)
{
    return text;
}

TEST(MediaTypeTableTest, ExtensionsMatchAsAWholeWithoutRegardToCase)
{
    // parser is the kind expected from parserKindForType, 0 where no parser is expected. The flags
    // are independent of it: wav and mp3d have a type and a parser yet do not count as audio
    // files, while amr counts as audio and has no parser.
    struct Case {
        const wchar_t* path;
        DWORD type;
        bool audio;
        bool playlist;
        int parser;
    } cases[] = {
        { L"\\Music\\Song.MP3", kMediaTypeMp3, true, false, kParserMp3 },
        { L"\\Music\\x.mp", kMediaTypeUnknown, false, false, 0 },
        { L"\\Music\\x.mp34", kMediaTypeUnknown, false, false, 0 },
        { L"\\Music\\x.m", kMediaTypeUnknown, false, false, 0 },
        { L"\\Music\\book.m4b", kMediaTypeM4b, true, false, kParserMp4 },
        { L"\\Music\\tune.Wma", kMediaTypeWma, true, false, kParserAsf },
        { L"\\Music\\tune.aac", kMediaTypeAac, true, false, kParserId3 },
        { L"\\Music\\voice.amr", kMediaTypeAmr, true, false, 0 },
        { L"\\Music\\sound.mp3d", kMediaTypeMp3d, false, false, kParserMp3 },
        { L"\\Music\\sound.wav", kMediaTypeWav, false, false, kParserWave },
        { L"\\Music\\sound.WAVE", kMediaTypeWave, false, false, kParserWave },
        { L"\\Music\\movie.mp4", kMediaTypeMp4, false, false, kParserMp4 },
        { L"\\Music\\movie.3gp", kMediaType3gp, false, false, kParserMp4 },
        { L"\\Music\\clip.wmv", kMediaTypeWmv, false, false, kParserAsf },
        { L"\\Music\\cover.jpe", kMediaTypeJpe, false, false, 0 },
        { L"\\Music\\cover.jpg", kMediaTypeUnknown, false, false, 0 },
        { L"\\Music\\cover.jpeg", kMediaTypeUnknown, false, false, 0 },
        { L"\\Music\\list.M3U", kMediaTypeM3u, false, true, 0 },
        { L"\\Music\\list.pls", kMediaTypePls, false, true, 0 },
        { L"\\Music\\list.wpl", kMediaTypeWpl, false, true, 0 },
        { L"\\Music\\list.asx", kMediaTypeAsx, false, true, 0 },
        { L"\\Music\\README", kMediaTypeUnknown, false, false, 0 },
        { L".mp3", kMediaTypeUnknown, false, false, 0 },
        { L"\\Music.mp3\\track", kMediaTypeUnknown, false, false, 0 },
        { L"\\Music\\trailing.", kMediaTypeUnknown, false, false, 0 },
    };
    for (const Case& test : cases) {
        size_t length = view(test.path).size();
        EXPECT_EQ(mediaTypeFromPath(test.path, length), test.type) << test.path;
        EXPECT_EQ(isAudioFile(test.path, length), test.audio) << test.path;
        EXPECT_EQ(isPlaylistFile(test.path, length), test.playlist) << test.path;
        EXPECT_EQ(parserKindForType(test.path), test.parser) << test.path;
    }
    // The extension is passed without its dot and with its own length. jp is only the start of jpe
    // and must not match it. mp4 gives 0 here, although readMediaInfo reports video for a broken
    // mp4, so that kind is settled later than the extension lookup.
    EXPECT_EQ(mediaKindFromExtension(L"png", 3), kMediaKindImage);
    EXPECT_EQ(mediaKindFromExtension(L"mp4", 3), 0u);
    EXPECT_EQ(mediaKindFromExtension(L"jp", 2), kMediaKindUnknown);
}

TEST(MediaTypeTableTest, ExtensionIsTheTextAfterTheLastDot)
{
    size_t length = 0;
    // The search takes the last dot of the whole path and does not stop at a backslash, so a dot
    // in a folder name gives an extension that runs on into the file name. In the same way
    // \Music.mp3\track has the extension mp3\track, which equals no listed one.
    const wchar_t* path = L"\\My Music.old\\track";
    const wchar_t* extension = findExtension(path, view(path).size(), &length);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(std::wstring_view(extension, length), L"old\\track");
    // A dot at position 0 has no name before it and does not count as the start of an extension.
    EXPECT_EQ(findExtension(L".hidden", 7, &length), nullptr);
    EXPECT_EQ(findExtension(L"noextension", 11, &length), nullptr);
    EXPECT_EQ(findExtension(nullptr, 0, &length), nullptr);
}

TEST(MediaTypeTableTest, DisplayNameDropsOnlyAKnownExtension)
{
    // The name starts after the last backslash or slash and loses one extension at most:
    // Song.final.WMA keeps .final. The txt of notes.txt is not a known extension and stays, and
    // .mp3 stays because no name stands before its dot.
    struct Case {
        const wchar_t* path;
        std::wstring name;
    } cases[] = {
        { L"\\Music\\Band - Song.mp3", L"Band - Song" },
        { L"\\Music\\v1.2\\Song.final.WMA", L"Song.final" },
        { L"\\Music\\notes.txt", L"notes.txt" },
        { L"Song.m4a", L"Song" },
        { L"/Linux/written/Song.mp3", L"Song" },
        { L"\\Music\\.mp3", L".mp3" },
    };
    for (const Case& test : cases) {
        std::wstring name;
        EXPECT_EQ(getDisplayName(test.path, view(test.path).size(), &name), S_OK);
        EXPECT_EQ(name, test.name) << test.path;
    }
    // A name of 300 letters is cut to 259 characters, and the call still reports S_OK, so a caller
    // cannot tell from the result that the name was shortened.
    std::wstring longPath = L"\\" + std::wstring(300, L'a') + L".mp3";
    std::wstring name;
    EXPECT_EQ(getDisplayName(longPath.c_str(), longPath.size(), &name), S_OK);
    EXPECT_EQ(name.size(), 259u);
    EXPECT_EQ(getDisplayName(nullptr, 0, &name), E_FAIL);
    EXPECT_EQ(getDisplayName(L"x", 1, nullptr), E_FAIL);
}

TEST(MediaTypeTableTest, PathHashIsDjb2OfTheLowerCasedPath)
{
    // A null path hashes like an empty one, whatever length comes with it: both give the start
    // value 5381.
    EXPECT_EQ(hashPathNoCase(nullptr, 4, false), 5381u);
    EXPECT_EQ(hashPathNoCase(L"", 0, false), 5381u);
    // One step multiplies the hash so far by 33 and adds the character: 177573 + 97 = 177670.
    EXPECT_EQ(hashPathNoCase(L"a", 1, true), 5381u * 33 + 'a');
    // The last argument says that the path is already in lower case. With false the letters are
    // folded first, Ä included. With true they are hashed as they stand, so a mixed-case path
    // passed with true misses the hash of its lower-case form, as the next check shows.
    EXPECT_EQ(hashPathNoCase(L"\\MUSIC\\Ä.mp3", 12, false), hashPathNoCase(L"\\music\\ä.mp3", 12, true));
    EXPECT_NE(hashPathNoCase(L"\\MUSIC", 6, true), hashPathNoCase(L"\\music", 6, true));
}

TEST(MediaTypeTableTest, NoFileIsProtected)
{
    EXPECT_FALSE(isDrmProtected(L"\\Music\\Song.wma"));
    EXPECT_TRUE(isDrmProtected(nullptr)); // a check that cannot answer counts as protected
}

TEST(MediaTypeTableTest, ReadMediaInfoRefusesWhatItCannotRead)
{
    TagFiles files;
    MediaTagInfo tags {};
    // The start value 7 lets the check for 0 below tell a kind that was cleared from one that was
    // never written.
    DWORD kind = 7;
    EXPECT_EQ(readMediaInfo(nullptr, 0, &kind, &tags), E_INVALIDARG);
    EXPECT_EQ(readMediaInfo(L"\\a.mp3", 6, nullptr, &tags), E_INVALIDARG);
    EXPECT_EQ(readMediaInfo(L"\\a.mp3", 6, &kind, nullptr), E_INVALIDARG);
    EXPECT_EQ(readMediaInfo(L"\\a.jpg", 6, &kind, &tags), E_INVALIDARG);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(readMediaInfo(L"\\voice.amr", 10, &kind, &tags), E_INVALIDARG); // no parser reads it
    EXPECT_EQ(kind, kMediaKindAudio);
    // A playlist is told by its name alone: this one does not even exist.
    EXPECT_EQ(readMediaInfo(L"\\missing.pls", 12, &kind, &tags), S_OK);
    EXPECT_EQ(kind, kMediaKindPlaylist);
}

TEST(MediaTypeTableTest, ContainersThatCannotBeReadFallBackToTheirDefaultKind)
{
    TagFiles files;
    // The three files hold the same text, so only the extension can explain the different kinds.
    struct Case {
        const char* name;
        DWORD kind;
        DWORD status;
    } cases[] = {
        { "broken.mp4", kMediaKindVideo, kTagStatusVideo },
        { "broken.3g2", kMediaKindVideo, kTagStatusVideo },
        { "broken.asf", kMediaKindAudio, kTagStatusAudio },
    };
    for (const Case& test : cases) {
        std::wstring path = files.write(test.name, "not a container at all");
        MediaTagInfo tags {};
        DWORD kind = 0;
        // The call succeeds although the content is no container, and the status in the record
        // must agree with the kind that was chosen.
        EXPECT_EQ(readMediaInfo(path.c_str(), path.size(), &kind, &tags), S_OK) << test.name;
        EXPECT_EQ(kind, test.kind) << test.name;
        EXPECT_EQ(tags.status, test.status) << test.name;
    }
}

} // namespace
