// Playlist items, the registry of items by path, and audio items.
#include "LibraryTestDevice.h"
#include "music/library/AudioDataItem.h"
#include "music/library/PlaylistDataItem.h"
#include "music/library/PlaylistRegistry.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace velmora::test;

namespace {

// Covers the items the music library is built from: the registry that hands out one playlist item
// per path, the item with its track count, events and stored record, and the audio item with its
// names. This listener keeps each event's code and item, so a test can tell both how often and for
// which item it was called. Items created with new are held by RefPtr from the start. The registry
// is shared by the whole process, so its test clears it at the end.
struct RecordingListener : IContentEventListener {
    void onContentEvent(int code, void* data) override
    {
        codes.push_back(code);
        items.push_back(static_cast<PlaylistDataItem*>(data));
    }
    std::vector<int> codes;
    std::vector<PlaylistDataItem*> items;
};

// Spells out a stored number, lowest byte first: word(5) is 05 00 00 00. The expected records are
// built from it, independently of the code that writes them.
std::string word(std::uint32_t value)
{
    return { static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
        static_cast<char>(value >> 24) };
}

TEST(PlaylistRegistry, OneItemPerPathWhateverItsCaseOrHash)
{
    RefPtr<PlaylistDataItem> first = getPlaylistItem(L"First", L"\\MUSIC\\Rock\\", kPlaylistTypeFolder);
    // The path differs only in case, so the first item comes back and the new name and type are
    // ignored.
    RefPtr<PlaylistDataItem> again = getPlaylistItem(L"Second", L"\\music\\ROCK\\", kPlaylistTypeFile);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(again->getName(), L"First");
    EXPECT_EQ(again->getType(), kPlaylistTypeFolder);

    // "\x1a" and "\x2@" have the same 33-times hash: still two playlists.
    RefPtr<PlaylistDataItem> one = getPlaylistItem(L"one", L"\\x1a", kPlaylistTypeFile);
    // The last two characters give 49 * 33 + 97 = 1714 and 50 * 33 + 64 = 1714. The registry
    // therefore has to compare the paths themselves when hashes agree.
    RefPtr<PlaylistDataItem> two = getPlaylistItem(L"two", L"\\x2@", kPlaylistTypeFile);
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(two->getName(), L"two");

    clearPlaylistRegistry();
    RefPtr<PlaylistDataItem> fresh = getPlaylistItem(L"Fresh", L"\\MUSIC\\Rock\\", kPlaylistTypeFolder);
    // Comparing addresses is meaningful because first still holds the old item, so its memory
    // cannot have been reused for the new one.
    EXPECT_NE(fresh.get(), first.get());
    EXPECT_EQ(fresh->getName(), L"Fresh");
    clearPlaylistRegistry();
}

TEST(PlaylistRegistry, NamesSortWithoutCaseAndNullLast)
{
    std::vector<RefPtr<PlaylistDataItem>> items { nullptr, new PlaylistDataItem(L"beta", L"\\b", 0),
        new PlaylistDataItem(L"Alpha", L"\\a", 0), nullptr, new PlaylistDataItem(L"GAMMA", L"\\g", 0) };
    // Two nulls must compare as equal, with neither before the other, because std::sort needs a
    // consistent order.
    std::sort(items.begin(), items.end(), comparePlaylistNames);
    ASSERT_TRUE(items[0] && items[1] && items[2]);
    EXPECT_EQ(items[0]->getName(), L"Alpha");
    EXPECT_EQ(items[1]->getName(), L"beta");
    EXPECT_EQ(items[2]->getName(), L"GAMMA");
    EXPECT_FALSE(items[3]);
    EXPECT_FALSE(items[4]);
}

TEST(PlaylistDataItem, TrackCountEventsOnlyOnChange)
{
    RefPtr<PlaylistDataItem> item = new PlaylistDataItem(L"Rock", L"\\MUSIC\\Rock\\", kPlaylistTypeFolder);
    RecordingListener listener;
    item->addListener(&listener);
    // Added twice on purpose: each change below must still reach the listener once.
    item->addListener(&listener);
    EXPECT_EQ(item->getTrackCount(), 0u);
    EXPECT_FALSE(item->isTrackCountFinal());

    // 0 to 5 raises an event, 5 to 5 does not, and 5 to 7 raises the second one.
    item->setTrackCount(5, false);
    item->setTrackCount(5, true); // same count: no event, but now final
    EXPECT_TRUE(item->isTrackCountFinal());
    item->setTrackCount(7, true);
    EXPECT_EQ(listener.codes, (std::vector<int> { kContentEventTrackCountChanged, kContentEventTrackCountChanged }));
    EXPECT_EQ(listener.items, (std::vector<PlaylistDataItem*> { item.get(), item.get() }));
    EXPECT_EQ(item->getTrackCount(), 7u);

    // Going back to 0 is silent, unlike a change through setTrackCount().
    item->resetTrackCount();
    EXPECT_EQ(item->getTrackCount(), 0u);
    EXPECT_FALSE(item->isTrackCountFinal());
    EXPECT_EQ(listener.codes.size(), 2u);

    // One removal is enough, although the listener was added twice.
    item->removeListener(&listener);
    item->setTrackCount(1, true);
    EXPECT_EQ(listener.codes.size(), 2u);
}

TEST(PlaylistDataItem, RecordLayoutAndRoundTrip)
{
    LibraryTestDevice device;
    RefPtr<PlaylistDataItem> item = new PlaylistDataItem(L"Caf\u00e9", L"\\MUSIC\\a.m3u", kPlaylistTypeFile);
    item->setTrackCount(3, true);
    std::ostringstream out;
    item->serialize(out);
    // Lengths count UTF-8 bytes, not characters: the four letters of the name take 5. After name
    // and path come the track count and the type, 0 for a file.
    EXPECT_EQ(out.str(), word(5) + "Caf\xc3\xa9" + word(12) + "\\MUSIC\\a.m3u" + word(3) + word(0));

    RefPtr<PlaylistDataItem> empty = new PlaylistDataItem(L"", L"\\x", kPlaylistTypeFolder);
    std::ostringstream emptyOut;
    empty->serialize(emptyOut);
    // A count that was never set is stored as 0xFFFFFFFF, although getTrackCount() reports 0 for
    // it; the folder type is stored as 1.
    EXPECT_EQ(emptyOut.str(), word(0) + word(2) + "\\x" + word(0xFFFFFFFF) + word(1));

    // Two records back to back: the first read has to stop exactly at its end, or the second would
    // start in the wrong place.
    std::istringstream in(out.str() + emptyOut.str());
    RefPtr<PlaylistDataItem> read = new PlaylistDataItem;
    EXPECT_EQ(read->getType(), kPlaylistTypeNotSet);
    read->deserialize(in);
    EXPECT_EQ(read->getName(), L"Caf\u00e9");
    EXPECT_EQ(read->getPath(), L"\\MUSIC\\a.m3u");
    EXPECT_EQ(read->getTrackCount(), 3u);
    EXPECT_FALSE(read->isTrackCountFinal()); // not stored
    RefPtr<PlaylistDataItem> second = new PlaylistDataItem;
    second->deserialize(in);
    // Reading the last record must not reach past the end of the data, which would make the stream
    // fail.
    EXPECT_TRUE(in);
    EXPECT_EQ(second->getName(), L"");
    EXPECT_EQ(second->getType(), kPlaylistTypeFolder);
}

TEST(PlaylistDataItem, DamagedRecordsFailTheStreamAndKeepTheItem)
{
    // In the third case name, path and count are complete and only the type is missing. The item
    // still keeps its defaults, so nothing may be stored in it until the whole record has been
    // read.
    const std::string cases[] = {
        word(0x7FFFFFFF) + "abc", // absurd name length
        word(3) + "ab", // cut name
        word(1) + "a" + word(1) + "b" + word(2), // cut before the type
        "",
    };
    for (const std::string& bytes : cases) {
        std::istringstream in(bytes);
        RefPtr<PlaylistDataItem> item = new PlaylistDataItem;
        item->deserialize(in);
        EXPECT_FALSE(in);
        EXPECT_EQ(item->getName(), L"");
        EXPECT_EQ(item->getType(), kPlaylistTypeNotSet);
    }
}

TEST(AudioDataItem, NamesFromThePathAndTagsOnDemand)
{
    LibraryTestDevice device;
    device.write("MUSIC/My Song.mp3", "not really an mp3");
    RefPtr<AudioDataItem> track = new AudioDataItem(L"\\MUSIC\\My Song.mp3");
    // The title falls back to the file name without folder and extension, and needs no access to
    // the tags.
    EXPECT_EQ(track->getTitle(), L"My Song");
    EXPECT_EQ(track->getArtist(), L"Unknown artist");
    EXPECT_FALSE(track->tagsLoaded());
    AudioDataItem::loadTags(track.get());
    // A null item is accepted and does nothing.
    AudioDataItem::loadTags(nullptr);
    // True although the file holds no readable tags: it tells that loading was done, not that tags
    // were found.
    EXPECT_TRUE(track->tagsLoaded());
    // Unreadable tags keep the fall-backs.
    EXPECT_EQ(track->getTitle(), L"My Song");
    EXPECT_EQ(track->getArtist(), L"Unknown artist");
}

} // namespace
