// The music state: moving through the play order, shuffling, and restoring the playlist and track of the last
// run from "state_cache" and the settings.
#include "music/library/MusicState.h"

#include "LibraryTestDevice.h"
#include "music/library/PlaylistRegistry.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// Builds an album of twelve tiny files, a.mp3 to l.mp3, on a temporary device and drives
// MusicState through it. Moves are checked by path: next(), previous() and shuffling change the
// current track, and walk() records a round of them. The restore tests then construct a new
// MusicState and look at what its constructor picked up from state_cache and the settings, so both
// must be in place before construction. Playlist items live in a registry that outlasts a test,
// which is why teardown empties it.
std::wstring track(char letter)
{
    return std::wstring(L"\\MUSIC\\Album\\") + wchar_t(letter) + L".mp3";
}

class MusicStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (char letter = 'a'; letter <= 'l'; ++letter)
            m_device.write(std::string("MUSIC/Album/") + letter + ".mp3", "x");
        // These decoys must not become tracks: a text file and a dot file beside the twelve songs,
        // and a folder with nothing playable in it. The count of 12 in the first test depends on
        // them being left out.
        m_device.write("MUSIC/Album/notes.txt", "x");
        m_device.write("MUSIC/Album/.hidden.mp3", "x");
        m_device.write("MUSIC/Empty/notes.txt", "x");
    }
    void TearDown() override { clearPlaylistRegistry(); }

    static std::wstring pathOf(const RefPtr<AudioDataItem>& item) { return item ? item->getPath() : L"(none)"; }

    // The paths of the whole play order from the track after the current one.
    static std::vector<std::wstring> walk(MusicState& state)
    {
        // Moves the state as it records: as many next() calls as there are tracks make one full
        // round, so the state ends on the track it started from and a second walk gives the same
        // list.
        std::vector<std::wstring> paths;
        for (DWORD step = 0; step < state.getTrackCount(); ++step)
            paths.push_back(pathOf(state.next()));
        return paths;
    }

    // Must stay above m_album: members are built in this order, so the device is up before the
    // item is made. SetUp writes the songs after both.
    LibraryTestDevice m_device;
    RefPtr<PlaylistDataItem> m_album = getPlaylistItem(L"Album", L"\\MUSIC\\Album\\", kPlaylistTypeFolder);
};

TEST_F(MusicStateTest, MovesThroughThePlayOrderAndWraps)
{
    MusicState state(1);
    EXPECT_EQ(state.setPlaylist(nullptr), E_INVALIDARG);
    ASSERT_EQ(state.setPlaylist(m_album.get()), S_OK);
    EXPECT_EQ(state.getTrackCount(), 12u);
    EXPECT_EQ(pathOf(state.getCurrentTrack()), track('a'));
    EXPECT_TRUE(state.getCurrentTrack()->tagsLoaded());
    EXPECT_EQ(state.getTrackNumber(), 1u);
    // From the first of twelve, previous() wraps to number 12, and next() wraps back to number 1.
    EXPECT_EQ(pathOf(state.previous()), track('l'));
    EXPECT_EQ(state.getTrackNumber(), 12u);
    EXPECT_EQ(pathOf(state.next()), track('a'));
    EXPECT_EQ(pathOf(state.next()), track('b'));
    EXPECT_EQ(state.getCurrentPlaylist().get(), m_album.get());

    RefPtr<PlaylistDataItem> empty = getPlaylistItem(L"Empty", L"\\MUSIC\\Empty\\", kPlaylistTypeFolder);
    // A refused playlist does not leave the old one playing: the album was current until here, and
    // afterwards there is no track, number or count.
    EXPECT_EQ(state.setPlaylist(empty.get()), E_INVALIDARG);
    EXPECT_FALSE(state.getCurrentTrack());
    EXPECT_EQ(state.getTrackNumber(), 0u);
    EXPECT_FALSE(state.next());
    EXPECT_FALSE(state.previous());
    EXPECT_EQ(state.getTrackCount(), 0u);
}

TEST_F(MusicStateTest, ShufflesFromItsSeedAndRestoresTheOrder)
{
    MusicState state(42);
    ASSERT_EQ(state.setPlaylist(m_album.get()), S_OK);
    state.next();
    state.next(); // c
    // Shuffling reorders around the current track, so c stays current and playback is not
    // interrupted.
    state.setShuffle(true);
    EXPECT_EQ(pathOf(state.getCurrentTrack()), track('c'));
    std::vector<std::wstring> shuffled = walk(state);
    EXPECT_EQ(shuffled.back(), track('c')); // a whole round comes back to the current track
    std::vector<std::wstring> sorted = shuffled;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::wstring> all;
    for (char letter = 'a'; letter <= 'l'; ++letter)
        all.push_back(track(letter));
    EXPECT_EQ(sorted, all);
    // The round that plain order would give from c: d to l, then a, b, c. The shuffled round holds
    // the same twelve paths but must differ from it.
    std::vector<std::wstring> unshuffled(all.begin() + 3, all.end());
    unshuffled.insert(unshuffled.end(), all.begin(), all.begin() + 3);
    EXPECT_NE(shuffled, unshuffled);

    // The same seed shuffles the same way; another seed differently.
    MusicState same(42);
    same.setPlaylist(m_album.get());
    same.next();
    same.next();
    same.setShuffle(true);
    EXPECT_EQ(walk(same), shuffled);
    MusicState other(43);
    other.setPlaylist(m_album.get());
    other.next();
    other.next();
    other.setShuffle(true);
    EXPECT_NE(walk(other), shuffled);

    state.next();
    std::wstring current = pathOf(state.getCurrentTrack());
    state.setShuffle(false);
    EXPECT_EQ(pathOf(state.getCurrentTrack()), current);
    std::vector<std::wstring> order = walk(state);
    // Turns the sorted list so that it starts after the current track and ends with it. With f
    // current it becomes g to l, then a to f; with l current it stays as it is.
    std::rotate(all.begin(), std::find(all.begin(), all.end(), current) + 1, all.end());
    EXPECT_EQ(order, all);
}

TEST_F(MusicStateTest, RestoresThePlaylistAndTrackOfTheLastRun)
{
    {
        // The inner block ends this state's life before the cache and the setting are read back,
        // as the end of a run would.
        MusicState state(1);
        ASSERT_EQ(state.setPlaylist(m_album.get()), S_OK);
        state.next();
        state.next();
    }
    std::string cache = m_device.readFile(m_device.settingsFile("state_cache"));
    ASSERT_GE(cache.size(), 8u);
    // Two little-endian words, 0 and then the record count 1. The explicit length is needed
    // because the literal holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(cache.substr(0, 8), std::string("\0\0\0\0\1\0\0\0", 8));
    EXPECT_NE(cache.find("\\MUSIC\\Album\\"), std::string::npos);
    EXPECT_EQ(KivoSettings::instance()->getCurrentTrack(), track('c'));

    // Makes the next state find its playlist through the saved path rather than through an item
    // still registered from the first half.
    clearPlaylistRegistry();
    MusicState restored(1);
    EXPECT_EQ(pathOf(restored.getCurrentTrack()), track('c'));
    EXPECT_EQ(restored.getTrackNumber(), 3u);
    ASSERT_TRUE(restored.getCurrentPlaylist());
    EXPECT_EQ(restored.getCurrentPlaylist()->getPath(), L"\\MUSIC\\Album\\");
    EXPECT_EQ(pathOf(restored.next()), track('d'));
}

TEST_F(MusicStateTest, StartsEmptyWithoutAUsableCache)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // One playlist record: length 5 and the name, length 13 (octal 15) and the path, a track count
    // of minus one and type 1. That makes 4 + 5 + 4 + 13 + 4 + 4 = 34 bytes.
    const std::string album = std::string("\5\0\0\0Album\15\0\0\0\\MUSIC\\Album\\\xff\xff\xff\xff\1\0\0\0", 34);
    const Case cases[] = {
        { "two records", std::string("\0\0\0\0\2\0\0\0", 8) + album + album },
        { "no record", std::string("\0\0\0\0\0\0\0\0", 8) },
        { "damaged", std::string("\0\0\0\0\1\0\0\0\xff\xff\xff\x7f", 12) },
        { "a folder that is gone", std::string("\0\0\0\0\1\0\0\0", 8) + album },
    };
    // With the folder gone, even the single well-formed record has nothing to play. The damaged
    // case announces a name of 0x7fffffff bytes and then ends.
    std::filesystem::remove_all(m_device.root() / "MUSIC" / "Album");
    for (const Case& test : cases) {
        // Written before the state is constructed, since the constructor is what reads it.
        m_device.write("Program Files/Velmora/settings/state_cache", test.bytes);
        MusicState state(1);
        EXPECT_FALSE(state.getCurrentTrack()) << test.name;
        EXPECT_EQ(state.getTrackCount(), 0u) << test.name;
    }
}

} // namespace
