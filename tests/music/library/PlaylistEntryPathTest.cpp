// Entries of playlist files resolved against the playlist's folder.
#include "music/library/PlaylistEntryPath.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks resolvePlaylistEntryPath(), which turns the raw bytes of a playlist entry into a full
// device path, using the folder of this playlist for relative entries. One table holds entries
// that resolve, another those refused with E_FAIL, and the last test probes the longest path that
// fits.
constexpr wchar_t kPlaylist[] = L"\\My Documents\\Lists\\a.pls";

TEST(PlaylistEntryPathTest, ResolvesAgainstThePlaylistFolder)
{
    struct Case {
        std::string entry;
        std::wstring playlist;
        std::wstring expected;
    } cases[] = {
        { "song.mp3", kPlaylist, L"\\My Documents\\Lists\\song.mp3" },
        { "..\\song.mp3", kPlaylist, L"\\My Documents\\song.mp3" },
        { ".\\x\\song.mp3", kPlaylist, L"\\My Documents\\Lists\\x\\song.mp3" },
        { "..\\..\\song.mp3", kPlaylist, L"\\song.mp3" },
        { "..\\..\\..\\..\\song.mp3", kPlaylist, L"\\song.mp3" },
        { "\\Music\\song.mp3", kPlaylist, L"\\Music\\song.mp3" },
        { "/Music/song.mp3", kPlaylist, L"\\Music\\song.mp3" },
        { "../x/song.mp3", kPlaylist, L"\\My Documents\\x\\song.mp3" },
        { "song.mp3", L"/My Documents/Lists/a.pls", L"\\My Documents\\Lists\\song.mp3" },
        { "song.mp3", L"\\a.pls", L"\\song.mp3" },
        { std::string("song.mp3\r\n  \0\0", 14), kPlaylist, L"\\My Documents\\Lists\\song.mp3" },
        { "caf\xe9.mp3", kPlaylist, L"\\My Documents\\Lists\\caf\u00e9.mp3" },
        { "caf\xc3\xa9.mp3", kPlaylist, L"\\My Documents\\Lists\\caf\u00e9.mp3" },
        { "ab", kPlaylist, L"\\My Documents\\Lists\\ab" },
    };
    for (const Case& test : cases) {
        // The old text shows that the result replaces the string and is not appended to it.
        std::wstring path = L"old";
        EXPECT_EQ(resolvePlaylistEntryPath(test.entry.data(), test.entry.size(), test.playlist, &path), S_OK)
            << test.entry;
        EXPECT_EQ(path, test.expected) << test.entry;
    }
}

TEST(PlaylistEntryPathTest, RefusesWhatNamesNoFile)
{
    const std::string cases[] = {
        "",
        "a",
        ".hidden.mp3",
        "..song.mp3",
        "..\\..song.mp3",
        ".\\..\\song.mp3",
        std::string("a\0b.mp3", 7),
        std::string(1, '\\') + std::string(259, 'x'),
        "..\\" + std::string(250, 'x'),
    };
    for (const std::string& entry : cases) {
        std::wstring path;
        EXPECT_EQ(resolvePlaylistEntryPath(entry.data(), entry.size(), kPlaylist, &path), E_FAIL) << entry;
        EXPECT_TRUE(path.empty()) << entry;
    }
    std::wstring path;
    EXPECT_EQ(resolvePlaylistEntryPath(nullptr, 8, kPlaylist, &path), E_FAIL);
    EXPECT_EQ(resolvePlaylistEntryPath("song.mp3", 8, kPlaylist, nullptr), E_FAIL);
    EXPECT_EQ(resolvePlaylistEntryPath("song.mp3", 8, L"", &path), E_FAIL);
}

TEST(PlaylistEntryPathTest, LongestPathFitsTheCapacity)
{
    // The backslash and capacity - 2 letters make capacity - 1 characters, the longest result
    // accepted; the remaining place is what a terminating zero would take.
    const std::string entry = "\\" + std::string(kPlaylistPathCapacity - 2, 'x');
    std::wstring path;
    ASSERT_EQ(resolvePlaylistEntryPath(entry.data(), entry.size(), kPlaylist, &path), S_OK);
    EXPECT_EQ(path.size(), kPlaylistPathCapacity - 1);
}

} // namespace
