// The four playlist formats read from files on a temporary device.
#include "music/library/PlaylistFileReader.h"

#include "support/TempDevice.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <platform/com.h>
#include <string>
#include <vector>

using namespace velmora::test;

namespace {

using Tracks = std::vector<std::wstring>;

// Writes playlists of the four formats to a temporary device and compares the tracks
// PlaylistFileReader finds in them. expectCases() does this for a table of contents, and each
// format's test supplies its own table. The songs are placeholders, since an entry is accepted for
// its extension and for being there. Expected paths carry the spelling on the device, not the one
// in the playlist. The remaining tests cover refused paths, the folders searched for missing
// entries, and the fuzzing seeds.
const std::wstring kSong = L"\\My Documents\\Lists\\song.mp3";
const std::wstring kSongTwo = L"\\My Documents\\Song Two.MP3";
const std::wstring kLocated = L"\\MUSIC\\located.mp3";
const std::wstring kCafe = L"\\My Documents\\Lists\\caf\u00e9.mp3";

struct Case {
    const char* name;
    std::string content;
    Tracks expected;
    // Only cases of the two XML formats set another result. Text playlists answer S_OK with no
    // tracks even when they are empty or binary.
    HRESULT result = S_OK;
};

class PlaylistFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each successful call needs the CoUninitialize() in TearDown. S_OK, rather than S_FALSE,
        // also shows that COM was not still initialized on this thread from an earlier test.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // The .wav and .txt files exist so that entries naming them are skipped for their type and
        // not for being missing.
        for (const char* file : { "My Documents/Lists/song.mp3", "My Documents/Song Two.MP3", "MUSIC/located.mp3",
                 "My Documents/Lists/sound.wav", "My Documents/Lists/caf\xc3\xa9.mp3",
                 "My Documents/Lists/notes.txt" }) {
            m_device.write(file, "not a real track");
        }
    }
    void TearDown() override { CoUninitialize(); }

    // Each case as the playlist \My Documents\Lists\NAME.
    void expectCases(const char* extension, const std::vector<Case>& cases)
    {
        for (const Case& test : cases) {
            const std::string name = std::string(test.name) + "." + extension;
            m_device.write("My Documents/Lists/" + name, test.content);
            // Widening byte by byte is enough because the case names are plain ASCII.
            const std::wstring playlist = L"\\My Documents\\Lists\\" + std::wstring(name.begin(), name.end());
            // The entry already in the list must survive: read() appends its tracks and, when it
            // fails, leaves the list as it was.
            Tracks tracks { L"kept" };
            EXPECT_EQ(m_reader.read(playlist, &tracks), test.result) << name;
            Tracks expected { L"kept" };
            expected.insert(expected.end(), test.expected.begin(), test.expected.end());
            EXPECT_EQ(tracks, expected) << name;
        }
    }

    TempDevice m_device;
    PlaylistFileReader m_reader { PlaylistSearchFolders { L"\\My Documents\\My Music", L"\\Storage Card" } };
};

TEST_F(PlaylistFileReaderTest, ReadsPlsFiles)
{
    // 6 + 262 + 4 = 272 characters before the line end. The reader drops such a line whole and
    // picks up again at the next one, so File10 is still read.
    const std::string longLine = "File9=" + std::string(262, 'x') + ".mp3\n";
    // In the skipped case song.mp3 exists, yet file4 fails for its small f and File6 for its
    // missing equals sign; File7 names a folder and File8 a wildcard. The located entries point to
    // folders that do not exist and are found in \MUSIC by their file name.
    expectCases("pls",
        {
            { "relative",
                "[playlist]\r\nFile1=song.mp3\r\nTitle1=Song\r\nFile2=..\\song two.mp3\r\nFile3=.\\SONG.MP3\r\n"
                "NumberOfEntries=3\r\n",
                { kSong, kSongTwo, kSong } },
            { "absolute", "File1=\\My Documents\\Lists\\song.mp3\nFile2=/my documents/song two.mp3\n",
                { kSong, kSongTwo } },
            { "skipped",
                "File1=sound.wav\nFile2=notes.txt\nFile3=gone.mp3\nfile4=song.mp3\nFile5=\nFile6song.mp3\n"
                "File7=..\\..\\..\\Lists\nFile8=*.mp3\n\n\n",
                {} },
            { "located", "File1=\\Elsewhere\\located.mp3\nFile2=missing\\LOCATED.mp3\n", { kLocated, kLocated } },
            { "long-line", "File1=song.mp3\n" + longLine + "File10=located.mp3\n", { kSong, kLocated } },
            { "no-final-line-end",
                "\xEF\xBB\xBF"
                "File1=song.mp3",
                { kSong } },
            { "binary", std::string("File1=\0\0\0\0\0\0\xff\xfe\nFile2=so\0ng.mp3\n", 31), {} },
            { "empty", "", {} },
        });
}

TEST_F(PlaylistFileReaderTest, ReadsM3uFiles)
{
    // A comment of 410 characters must vanish completely; if its tail were taken for a new line,
    // it would be tried as an entry.
    const std::string longComment = "#EXTINF:1," + std::string(400, 'T') + "\n";
    // Both encodings of the accented name lead to the same file. An entry of 304 characters is
    // dropped without disturbing the one after it.
    expectCases("m3u",
        {
            { "extended", "#EXTM3U\r\n#EXTINF:12,Artist - Song\r\nsong.mp3\r\n\r\n..\\Song Two.mp3\r\n",
                { kSong, kSongTwo } },
            { "bom",
                "\xEF\xBB\xBF"
                "song.mp3\n/MUSIC/located.mp3\n",
                { kSong, kLocated } },
            { "encodings", "caf\xc3\xa9.mp3\ncaf\xe9.mp3\n", { kCafe, kCafe } },
            { "long-comment", longComment + "song.mp3\n", { kSong } },
            { "long-entry", std::string(300, 'x') + ".mp3\nsong.mp3\n", { kSong } },
            { "skipped", "sound.wav\n \n..\\..\\..\\gone.mp3\nnotes.txt\n.\n", {} },
            { "missing", "", {} },
        });
}

TEST_F(PlaylistFileReaderTest, ReadsAsxFiles)
{
    // Six entries, of which three count: an entry without a ref, a ref without href, a missing
    // file and an unsupported type are passed over without failing the file.
    const std::string entries = "<asx version=\"3.0\"><entry><ref href=\"song.mp3\"/></entry>"
                                "<entry><title>no ref</title></entry><entry><ref/></entry>"
                                "<entry><ref href=\"..\\Song Two.mp3\"/></entry><entry><ref href=\"gone.mp3\"/></entry>"
                                "<entry><ref href=\"sound.wav\"/></entry><entry><ref href=\"/MUSIC/located.mp3\"/>"
                                "</entry></asx>";
    std::string utf16Le = "\xFF\xFE";
    std::string utf16Be = "\xFE\xFF";
    // Spreads each ASCII character over two bytes after the byte order mark: "<" becomes 3c 00 in
    // little-endian and 00 3c in big-endian order.
    for (char character : std::string("<asx><entry><ref href=\"song.mp3\"/></entry></asx>")) {
        utf16Le += { character, '\0' };
        utf16Be += { '\0', character };
    }
    // Text that does not parse gives E_INVALIDARG, and so does an empty file. A reference that is
    // merely too long is skipped with S_OK. Entities are decoded before the lookup, so &#32;
    // stands for the space in the file name.
    expectCases("asx",
        {
            { "entries", entries, { kSong, kSongTwo, kLocated } },
            { "capitals", "<ASX VERSION=\"3.0\"><ENTRY><REF HREF=\"SONG.MP3\"/></ENTRY></ASX>", { kSong } },
            { "utf16-le", utf16Le, { kSong } },
            { "utf16-be", utf16Be, { kSong } },
            { "utf8-bom", "\xEF\xBB\xBF<asx><entry><ref href=\"caf\xc3\xa9.mp3\"/></entry></asx>", { kCafe } },
            { "windows-1252", "<asx><entry><ref href=\"caf\xe9.mp3\"/></entry></asx>", { kCafe } },
            { "entity", "<asx><entry><ref href=\"..\\song&#32;two.mp3\"/></entry></asx>", { kSongTwo } },
            { "long-href", "<asx><entry><ref href=\"" + std::string(300, 'x') + "\"/></entry></asx>", {} },
            { "malformed", "<asx><entry><ref href=\"song.mp3\"></entry></asx>", {}, E_INVALIDARG },
            { "not-xml", "song.mp3\n", {}, E_INVALIDARG },
            { "empty", "", {}, E_INVALIDARG },
        });
}

TEST_F(PlaylistFileReaderTest, ReadsWplFiles)
{
    // The capital accented letter (c3 89) finds the file spelled with the small one, so matching
    // without case goes beyond ASCII. A media element outside a seq is not read.
    expectCases("wpl",
        {
            { "media",
                "<?wpl version=\"1.0\"?><smil><head><title>List</title></head><body><seq>"
                "<media src=\"song.mp3\"/><media/><media src=\"sound.wav\"/><media src=\"..\\Song Two.mp3\"/>"
                "</seq></body></smil>",
                { kSong, kSongTwo } },
            { "capitals", "<SMIL><BODY><SEQ><MEDIA SRC=\"Caf\xc3\x89.MP3\"/></SEQ></BODY></SMIL>", { kCafe } },
            { "no-seq", "<smil><body><media src=\"song.mp3\"/></body></smil>", {} },
            { "malformed", "<smil><body><seq><media src=\"song.mp3\"></seq></body></smil>", {}, E_INVALIDARG },
        });
}

TEST_F(PlaylistFileReaderTest, RefusesWhatIsNoPlaylist)
{
    Tracks tracks;
    EXPECT_EQ(m_reader.read(L"\\My Documents\\Lists\\song.mp3", &tracks), E_INVALIDARG);
    EXPECT_EQ(m_reader.read(L"", &tracks), E_INVALIDARG);
    // A missing file fails for asx, where there is no document to parse, but counts as an empty
    // list for pls.
    EXPECT_EQ(m_reader.read(L"\\My Documents\\Lists\\gone.asx", &tracks), E_INVALIDARG);
    EXPECT_EQ(m_reader.read(L"\\My Documents\\Lists\\gone.pls", &tracks), S_OK);
    EXPECT_EQ(m_reader.read(L"\\My Documents\\Lists\\gone.pls", nullptr), E_INVALIDARG);
    EXPECT_TRUE(tracks.empty());
    EXPECT_EQ(PlaylistFileReader::playlistType(L"\\a.WPL"), 26u);
    EXPECT_EQ(PlaylistFileReader::playlistType(L""), 31u);
}

TEST_F(PlaylistFileReaderTest, LocatesMissingEntriesInTheSearchFolders)
{
    // Several names exist twice to fix the search order: first.mp3 must come from the playlist's
    // own folder and not the root, third.mp3 from My Music before \MUSIC, and fourth.mp3 from
    // \MUSIC before the storage card.
    for (const char* file :
        { "Lists2/first.mp3", "first.mp3", "second.mp3", "My Documents/My Music/third.mp3", "MUSIC/third.mp3",
            "MUSIC/fourth.mp3", "Storage Card/fourth.mp3", "Storage Card/fifth.mp3", "Storage Card/MUSIC/sixth.mp3" }) {
        m_device.write(file, "x");
    }
    struct Located {
        std::wstring missing;
        std::wstring found;
    } cases[] = {
        { L"\\Gone\\first.mp3", L"\\Lists2\\first.mp3" },
        { L"\\Gone\\second.mp3", L"\\second.mp3" },
        { L"\\Gone\\third.mp3", L"\\My Documents\\My Music\\third.mp3" },
        { L"\\Gone\\fourth.mp3", L"\\MUSIC\\fourth.mp3" },
        { L"\\Gone\\fifth.mp3", L"\\Storage Card\\fifth.mp3" },
        { L"\\Gone\\sixth.mp3", L"\\Storage Card\\MUSIC\\sixth.mp3" },
    };
    for (const Located& test : cases) {
        // The path goes in and comes out through the same string: a hit overwrites it, while a
        // miss, as with seventh.mp3 below, leaves it unchanged.
        std::wstring path = test.missing;
        EXPECT_TRUE(m_reader.locateMissingEntry(path, L"\\Lists2\\a.m3u"));
        EXPECT_EQ(path, test.found);
    }
    std::wstring path = L"\\Gone\\seventh.mp3";
    EXPECT_FALSE(m_reader.locateMissingEntry(path, L"\\Lists2\\a.m3u"));
    EXPECT_EQ(path, L"\\Gone\\seventh.mp3");
    // sixth.mp3 lies only below the storage card, so without search folders it cannot be found.
    const PlaylistFileReader withoutFolders { PlaylistSearchFolders {} };
    path = L"\\Gone\\sixth.mp3";
    EXPECT_FALSE(withoutFolders.locateMissingEntry(path, L"\\Lists2\\a.m3u"));
}

TEST_F(PlaylistFileReaderTest, ReadsEverySeedOfTheFuzzCorpora)
{
    size_t inputs = 0;
    for (const char* format : { "pls", "m3u", "asx", "wpl" }) {
        // The corpus folder is set by the build. If a format's folder is missing, the iterator
        // throws and the test fails.
        for (const auto& seed :
            std::filesystem::directory_iterator(std::filesystem::path(VELMORA_FUZZ_CORPUS_DIR) / format)) {
            std::ifstream input(seed.path(), std::ios::binary);
            // Every seed of a format overwrites the same input file, so the name under test stays
            // fixed whatever the seed is called.
            m_device.write(std::string("Lists/input.") + format,
                std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>()));
            Tracks tracks;
            // All seeds must read with S_OK, so those for asx and wpl have to be well-formed XML.
            // The + 3 relies on every extension having three letters.
            EXPECT_EQ(m_reader.read(L"\\Lists\\input." + std::wstring(format, format + 3), &tracks), S_OK)
                << seed.path();
            ++inputs;
        }
    }
    // Keeps the test from passing on empty corpora, where the loop would check nothing.
    EXPECT_GE(inputs, 4u);
}

} // namespace
