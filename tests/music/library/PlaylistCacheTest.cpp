// The playlist cache's pass, step by step and on the job thread.
#include "music/library/PlaylistCache.h"

#include "LibraryTestDevice.h"
#include "framework/base/BackgroundMgrRegistry.h"
#include "music/library/PlaylistRegistry.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// Takes PlaylistCache through its pass in two ways: runPass() calls run() step by step on the
// test's own thread, and refresh() leaves the steps to the job thread. The cache reports through a
// dispatcher to this listener, whose mutex lets the job thread add codes while the test counts
// them. After refresh() the tests wait for the saved file to reappear before they look at events
// and lists. The job has to be cancelled before the roots change or the members go away.
struct CountingListener : IContentEventListener {
    void onContentEvent(int code, void*) override
    {
        std::lock_guard lock(mutex);
        codes.push_back(code);
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return codes.size();
    }
    std::mutex mutex;
    std::vector<int> codes;
};

class PlaylistCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The playlists cover the search rules: rock lists three entries but one is missing, so it
        // counts 2; .Hidden lies two folders down; Jazz has a capital extension; empty names a
        // file that does not exist and counts 0.
        m_device.write("MUSIC/a.mp3", "x");
        m_device.write("MUSIC/b.wma", "x");
        m_device.write("MUSIC/rock.m3u", "a.mp3\nb.wma\nmissing.mp3\n");
        m_device.write("MUSIC/Deep/Down/.Hidden.pls", "[playlist]\nFile1=\\MUSIC\\a.mp3\n");
        m_device.write("PLAYLISTS/empty.pls", "[playlist]\nFile1=gone.mp3\n");
        m_device.write("PLAYLISTS/Jazz.M3U", "\\MUSIC\\b.wma\n");
        m_dispatcher.addListener(&m_listener);
        // The last root does not exist, and the pass has to get past it.
        m_cache.setRoots({ L"\\MUSIC", L"\\PLAYLISTS", L"\\Nowhere" });
    }
    void TearDown() override
    {
        // Cancelled first, so that no job step uses the registry or the cache while they are torn
        // down.
        cancelJob(&m_cache);
        clearPlaylistRegistry();
    }

    // Runs steps until the pass has finished; the number of steps.
    int runPass()
    {
        // Starts as true to show that an unfinished step sets it to false. The loop gives up after
        // 99 steps, so a pass that never finishes fails instead of hanging.
        bool stamp = true;
        for (int steps = 1; steps < 100; ++steps) {
            if (m_cache.run(&stamp, nullptr) == kBackgroundJobFinished) return steps;
            EXPECT_FALSE(stamp);
        }
        ADD_FAILURE() << "the pass does not end";
        return 0;
    }

    std::vector<std::wstring> published()
    {
        std::vector<RefPtr<PlaylistDataItem>> items;
        m_cache.getPlaylists(items);
        std::vector<std::wstring> names;
        for (const RefPtr<PlaylistDataItem>& item : items)
            names.push_back(item->getName() + L":" + std::to_wstring(item->getTrackCount()));
        return names;
    }

    LibraryTestDevice m_device;
    IContentEventDispatcher m_dispatcher;
    CountingListener m_listener;
    // Declared last and so destroyed first, while the dispatcher it points to still exists.
    PlaylistCache m_cache { L"pls_cache", &m_dispatcher };
};

TEST_F(PlaylistCacheTest, APassPublishesAndSavesThePlaylistsWithTracks)
{
    // Load, search, four playlists counted one per step, publish, save.
    EXPECT_EQ(runPass(), 8);
    // One event comes from the load step, although there is no saved file yet, and one from
    // publishing the search result.
    EXPECT_EQ(m_listener.codes, (std::vector<int> { kContentEventPlaylistsChanged, kContentEventPlaylistsChanged }));
    // Sorted by name without regard to case; the playlist with no tracks is left out here and in
    // the saved file.
    const std::vector<std::wstring> expected { L".Hidden:1", L"Jazz:1", L"rock:2" };
    EXPECT_EQ(published(), expected);
    std::string saved = m_device.readFile(m_device.settingsFile("pls_cache"));
    EXPECT_EQ(saved.substr(0, 8), std::string("\3\xce\0\0\3\0\0\0", 8));
    EXPECT_EQ(saved.find("empty"), std::string::npos);

    // A new cache (a new start) publishes the saved list at its first step, before it searches.
    clearPlaylistRegistry();
    // Works without a dispatcher: a null one just means nobody is told.
    PlaylistCache restarted(L"pls_cache", nullptr);
    bool stamp = true;
    restarted.run(&stamp, nullptr);
    std::vector<RefPtr<PlaylistDataItem>> items;
    restarted.getPlaylists(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->getPath(), L"\\MUSIC\\rock.m3u");
    EXPECT_EQ(items[2]->getTrackCount(), 2u);
}

TEST_F(PlaylistCacheTest, IgnoresACacheOfAnotherKind)
{
    // A well-formed record, but the first word of the file is 0 and not the one the pass saves, so
    // load() takes nothing from it.
    m_device.write("Program Files/Velmora/settings/pls_cache",
        std::string("\0\0\0\0\1\0\0\0\1\0\0\0x\2\0\0\0\\x\1\0\0\0\0\0\0\0", 28));
    m_cache.load();
    EXPECT_TRUE(published().empty());
}

TEST_F(PlaylistCacheTest, ARefreshWithPublishedPlaylistsStartsAtTheSearch)
{
    runPass();
    m_listener.codes.clear();
    // Saving is the last step, so the file coming back shows that the job has got through its
    // pass.
    fs::remove(m_device.settingsFile("pls_cache"));
    m_device.write("PLAYLISTS/new.m3u", "\\MUSIC\\a.mp3\n");
    ASSERT_EQ(m_cache.refresh(), 1);
    ASSERT_TRUE(waitFor([&] { return fs::exists(m_device.settingsFile("pls_cache")); }));
    ASSERT_TRUE(waitFor([&] { return published().size() == 4; }));
    // Only the event of the new list: the file was not loaded again.
    EXPECT_EQ(m_listener.count(), 1u);

    // New roots forget the list; the next refresh starts from the file.
    cancelJob(&m_cache);
    m_cache.setRoots({ L"\\PLAYLISTS" });
    EXPECT_TRUE(published().empty());
    m_listener.codes.clear();
    // The emptied list sends the pass back to its load step. That step raises its event even with
    // the file removed, and publishing raises the second.
    fs::remove(m_device.settingsFile("pls_cache"));
    ASSERT_EQ(m_cache.refresh(), 1);
    ASSERT_TRUE(waitFor([&] { return fs::exists(m_device.settingsFile("pls_cache")); }));
    EXPECT_EQ(m_listener.count(), 2u);
    EXPECT_EQ(published(), (std::vector<std::wstring> { L"Jazz:1", L"new:1" }));
}

} // namespace
