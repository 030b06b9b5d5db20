// The content manager over a temporary device: its roots, the folder browser's scans and counts with their
// events, the tracks of folders and playlists, and storage cards inserted and removed with the device tool.
#include "LibraryTestDevice.h"
#include "music/library/KivoContentMgr.h"
#include "music/library/LibraryFiles.h"
#include "music/library/PlaylistRegistry.h"
#include "music/library/TrackCountJob.h"
#include "music/playback/ZanEventWindow.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <platform/utf.h>
#include <platform/window.h>

using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

using Items = std::vector<RefPtr<PlaylistDataItem>>;

// Every event with the path of its item (event 0: the listed folders joined by '|').
struct RecordingListener : IContentEventListener {
    // The code decides what data points to: the list of items for event 0, a single item for a
    // count change. Other codes are recorded with an empty text.
    void onContentEvent(int code, void* data) override
    {
        std::wstring what;
        if (code == kContentEventFoldersListed) {
            // As the playlist page's rows do: each listed folder is then heard for its count.
            for (const RefPtr<PlaylistDataItem>& item : *static_cast<Items*>(data)) {
                // Listening starts inside the event, before the counts of these folders are
                // reported; added later, the listener could miss some.
                what += item->getPath() + L"|";
                item->addListener(this);
            }
        } else if (code == kContentEventTrackCountChanged) {
            auto* item = static_cast<PlaylistDataItem*>(data);
            // A final count reads "\MUSIC\Rock\=2"; one still in progress ends in "...".
            what = item->getPath() + L"=" + std::to_wstring(item->getTrackCount())
                + (item->isTrackCountFinal() ? L"" : L"...");
        }
        // Taken only for the append, so the calls to the items above run without the lock.
        std::lock_guard lock(mutex);
        events.emplace_back(code, what);
    }
    // Returns a copy, so a test can walk it while further events arrive.
    std::vector<std::pair<int, std::wstring>> snapshot()
    {
        std::lock_guard lock(mutex);
        return events;
    }
    size_t count(int code)
    {
        std::lock_guard lock(mutex);
        return std::count_if(events.begin(), events.end(), [&](const auto& event) { return event.first == code; });
    }
    std::mutex mutex;
    std::vector<std::pair<int, std::wstring>> events;
};

std::vector<std::wstring> pathsOf(const Items& items)
{
    std::vector<std::wstring> paths;
    for (const RefPtr<PlaylistDataItem>& item : items)
        paths.push_back(item->getPath());
    return paths;
}

// The fixture's tree has one trap for each counting rule: a hidden file, a text file, a sound
// file, a folder without tracks, and tracks at two levels.
class ContentMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : { "MUSIC/Rock/a.mp3", "MUSIC/Rock/b.m4a", "MUSIC/Rock/.hidden.mp3",
                 "MUSIC/Rock/notes.txt", "MUSIC/Rock/sound.wav", "MUSIC/Jazz/c.wma", "MUSIC/top.mp3",
                 "MUSIC/Empty/readme.txt", "PLAYLISTS/mix.m3u" }) {
            m_device.write(file, "x");
        }
        // Replaces the placeholder written by the loop with two real entries.
        m_device.write("PLAYLISTS/mix.m3u", "\\MUSIC\\top.mp3\n\\MUSIC\\Rock\\a.mp3\n");
        // An empty folder inside Rock, which must change neither the count of Rock nor the list of
        // folders under MUSIC.
        fs::create_directories(m_device.root() / "MUSIC" / "Rock" / "Live");
    }
    // The registry outlives a single test; cleared, it cannot hand the next one old items with
    // their counts and listeners.
    void TearDown() override { clearPlaylistRegistry(); }

    // Waits until the item's count is final.
    static bool finalCount(const RefPtr<PlaylistDataItem>& item)
    {
        return waitFor([&] { return item->isTrackCountFinal(); });
    }

    LibraryTestDevice m_device;
};

TEST_F(ContentMgrTest, FolderRootsComeFromTheCardAndTheSettings)
{
    // Spaces and slashes are tidied and a missing leading backslash is added. The second entry
    // repeats the first in other letter case and is dropped, as are the blank one, the missing
    // folder and the file. The card comes first, then the rest in the order of the setting.
    m_device.setFolderRootsSetting(
        { L" /MUSIC/Rock ", L"\\music\\ROCK\\", L"   ", L"\\Missing", L"MUSIC\\Jazz", L"\\MUSIC\\top.mp3", L"\\" });
    KivoContentMgr manager;
    manager.init();
    EXPECT_EQ(manager.getFolderRoots(),
        (std::vector<std::wstring> { L"\\Storage Card\\", L"\\MUSIC\\Rock\\", L"\\MUSIC\\Jazz\\", L"\\" }));

    // With an empty card folder name there is no card root, so the list starts with the first
    // folder of the setting. A new manager is made to read the changed value.
    regSetString(L"System\\StorageManager\\Profiles\\SDMemory", L"Folder", L"");
    KivoContentMgr withoutCard;
    withoutCard.init();
    EXPECT_EQ(withoutCard.getFolderRoots().front(), L"\\MUSIC\\Rock\\");
}

TEST_F(ContentMgrTest, ThePlayFromFolderRootListsTheRootsAtOnceAndCountsThem)
{
    m_device.setFolderRootsSetting({ L"\\MUSIC\\Rock", L"\\MUSIC\\Jazz", L"\\" });
    KivoContentMgr manager;
    manager.init();
    RecordingListener listener;
    manager.addListener(&listener);
    RefPtr<PlaylistDataItem> root = new PlaylistDataItem(L"Folders", L"", kPlaylistTypeFolderRoot);
    Items roots;
    // The list is complete when the call returns, sorted and not in the order of the setting: Jazz
    // comes before Rock. Only the counts follow later.
    manager.startScan(roots, root.get());
    EXPECT_EQ(pathsOf(roots),
        (std::vector<std::wstring> { L"\\", L"\\MUSIC\\Jazz\\", L"\\MUSIC\\Rock\\", L"\\Storage Card\\" }));
    std::vector<std::wstring> names;
    for (const RefPtr<PlaylistDataItem>& item : roots)
        names.push_back(item->getName());
    // The name is the last part of the path; the device root has none and keeps its backslash.
    EXPECT_EQ(names, (std::vector<std::wstring> { L"\\", L"Jazz", L"Rock", L"Storage Card" }));
    for (const RefPtr<PlaylistDataItem>& item : roots)
        ASSERT_TRUE(finalCount(item)) << item->getPath();
    // Tracks deeper down do not count: MUSIC holds some, but none lies directly in the root.
    EXPECT_EQ(roots[0]->getTrackCount(), 0u);
    EXPECT_EQ(roots[1]->getTrackCount(), 1u);
    EXPECT_EQ(roots[2]->getTrackCount(), 2u); // hidden, text and sound files are not tracks
    EXPECT_EQ(roots[3]->getTrackCount(), 0u); // no card inserted
    // The caller already has the list, so no event announces it.
    EXPECT_EQ(listener.count(kContentEventFoldersListed), 0u);
}

TEST_F(ContentMgrTest, AScanListsTheSubFoldersThenCountsThemInOrder)
{
    KivoContentMgr manager;
    RecordingListener listener;
    manager.addListener(&listener);
    RefPtr<PlaylistDataItem> music = getPlaylistItem(L"MUSIC", L"\\MUSIC\\", kPlaylistTypeFolder);
    music->addListener(&listener);
    // Filled beforehand to show that startScan() empties the list; for a plain folder the
    // sub-folders arrive with event 0 instead.
    Items out { music };
    manager.startScan(out, music.get());
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(finalCount(music));
    // Four counts are due: MUSIC itself, Empty, Jazz and Rock. On failure the lambda lists the
    // events that did arrive.
    ASSERT_TRUE(waitFor([&] { return listener.count(kContentEventTrackCountChanged) >= 4; })) << [&] {
        std::string all;
        for (const auto& event : listener.snapshot())
            all += std::to_string(event.first) + " " + velmora::platform::toUtf8(event.second) + "\n";
        return all;
    }();
    manager.stopScan();

    std::vector<std::pair<int, std::wstring>> scanEvents;
    // The count of MUSIC itself is left out, so the comparison does not depend on when it arrives
    // among the others.
    for (const auto& event : listener.snapshot())
        if (event.second != L"\\MUSIC\\=1") scanEvents.push_back(event);
    // The list must come before the counts, and the counts follow its order. Live is absent
    // because it lies one level deeper.
    EXPECT_EQ(scanEvents,
        (std::vector<std::pair<int, std::wstring>> {
            { kContentEventFoldersListed, L"\\MUSIC\\Empty\\|\\MUSIC\\Jazz\\|\\MUSIC\\Rock\\|" },
            { kContentEventTrackCountChanged, L"\\MUSIC\\Empty\\=0" },
            { kContentEventTrackCountChanged, L"\\MUSIC\\Jazz\\=1" },
            { kContentEventTrackCountChanged, L"\\MUSIC\\Rock\\=2" },
        }));
    // Just top.mp3; the tracks of the sub-folders belong to their own items.
    EXPECT_EQ(music->getTrackCount(), 1u);
    // The path finds the item the scan registered: it keeps the name Rock although an empty one is
    // passed.
    EXPECT_EQ(getPlaylistItem(L"", L"\\MUSIC\\Rock\\", kPlaylistTypeFolder)->getName(), L"Rock");

    // A folder that cannot be listed: no event 0, and its count becomes final at 0.
    RefPtr<PlaylistDataItem> missing = getPlaylistItem(L"Gone", L"\\Gone\\", kPlaylistTypeFolder);
    missing->addListener(&listener);
    manager.startScan(out, missing.get());
    ASSERT_TRUE(finalCount(missing));
    EXPECT_EQ(missing->getTrackCount(), 0u);
    manager.stopScan();
    EXPECT_EQ(listener.count(kContentEventFoldersListed), 1u);
    EXPECT_EQ(listener.snapshot().back().second, L"\\Gone\\=0");
    clearPlaylistRegistry(); // before the listener goes
}

TEST_F(ContentMgrTest, ALargeFolderIsCountedOverSeveralSteps)
{
    // The files are empty, which is enough because the count goes by name and not by content.
    for (int index = 0; index < 2000; ++index)
        m_device.write("Big/" + std::to_string(index) + ".mp3", "");
    m_device.write("Big/.skipped.mp3", "");
    RefPtr<PlaylistDataItem> big = getPlaylistItem(L"Big", L"\\Big\\", kPlaylistTypeFolder);
    RecordingListener listener;
    big->addListener(&listener);
    // A tick clock that moves 1 ms at every look.
    DWORD now = 100000;
    // Shares the variable now with the test, so the number of looks can be read from it
    // afterwards.
    KivoContentMgr::TickSource clock = [&] { return now++; };

    // Runs a new job to its end and returns the number of run() calls, the last one included: five
    // unfinished calls and a finishing one give 6. The stamp must be false after each unfinished
    // call and true after the finishing one.
    auto countAll = [&] {
        KivoContentMgr::TrackCountJob job({ big }, clock);
        bool stamp = true;
        int steps = 1;
        while (job.run(&stamp, nullptr) != kBackgroundJobFinished) {
            EXPECT_FALSE(stamp);
            ++steps;
        }
        EXPECT_TRUE(stamp);
        return steps;
    };
    EXPECT_GT(countAll(), 5);
    std::vector<std::pair<int, std::wstring>> events = listener.snapshot();
    // At least one progress report and the final count.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().second, L"\\Big\\=2000");
    // Progress at most once per second of the clock: 2000 files take a few seconds here.
    DWORD elapsed = now - 100000;
    // The final event is not progress and is taken off. If the clock was looked at 3500 times,
    // 3500 ms have passed and at most 3 reports are allowed.
    EXPECT_LE(events.size() - 1, elapsed / 1000);
    for (size_t index = 0; index + 1 < events.size(); ++index)
        EXPECT_EQ(events[index].second.substr(events[index].second.size() - 3), L"...");

    // Counted again after its count was final: no progress, only the new final count.
    listener.events.clear();
    m_device.write("Big/extra.mp3", "");
    countAll();
    EXPECT_EQ(listener.snapshot(), (std::vector<std::pair<int, std::wstring>> { { 2, L"\\Big\\=2001" } }));
}

TEST_F(ContentMgrTest, TracksOfFoldersAndPlaylistFiles)
{
    std::vector<RefPtr<AudioDataItem>> tracks;
    // A null playlist is refused with an error code.
    EXPECT_EQ(getTracks(nullptr, tracks), E_INVALIDARG);
    RefPtr<PlaylistDataItem> rock = getPlaylistItem(L"Rock", L"\\MUSIC\\Rock\\", kPlaylistTypeFolder);
    EXPECT_EQ(getTracks(rock.get(), tracks), S_OK);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]->getPath(), L"\\MUSIC\\Rock\\a.mp3");
    EXPECT_EQ(tracks[1]->getPath(), L"\\MUSIC\\Rock\\b.m4a");
    RefPtr<PlaylistDataItem> empty = getPlaylistItem(L"Empty", L"\\MUSIC\\Empty\\", kPlaylistTypeFolder);
    // A folder without tracks gives the same error as a null playlist, and the tracks gathered so
    // far stay in the list.
    EXPECT_EQ(getTracks(empty.get(), tracks), E_INVALIDARG);
    EXPECT_EQ(tracks.size(), 2u); // a folder appends

    RefPtr<PlaylistDataItem> mix = getPlaylistItem(L"mix", L"\\PLAYLISTS\\mix.m3u", kPlaylistTypeFile);
    EXPECT_EQ(getTracks(mix.get(), tracks), S_OK);
    ASSERT_EQ(tracks.size(), 2u); // a playlist replaces
    // The order of the playlist file is kept; sorted by path, the track in Rock would come first.
    EXPECT_EQ(tracks[0]->getPath(), L"\\MUSIC\\top.mp3");
}

TEST_F(ContentMgrTest, PlaylistFilesAreFoundDeepHiddenAndWithoutFollowingLinks)
{
    m_device.write("MUSIC/a/b/c/d/.deep.pls", "x");
    m_device.write("MUSIC/a/list.WPL", "x");
    // The link leads back to its own ancestor. Followed, it would bring up list.WPL again under
    // "\MUSIC\a\loop\a" and so on down to the depth limit.
    fs::create_directory_symlink(m_device.root() / "MUSIC", m_device.root() / "MUSIC" / "a" / "loop");
    std::vector<std::wstring> paths;
    findPlaylistFiles(L"\\MUSIC", 65535, paths);
    // Sorted here so that the check does not rest on the order of the search.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::wstring> { L"\\MUSIC\\a\\b\\c\\d\\.deep.pls", L"\\MUSIC\\a\\list.WPL" }));
    paths.clear();
    findPlaylistFiles(L"\\MUSIC", 1, paths);
    // With a depth of 1 the search looks into \MUSIC\a but not below it; the other playlist lies
    // four levels down.
    EXPECT_EQ(paths, (std::vector<std::wstring> { L"\\MUSIC\\a\\list.WPL" }));
}

TEST_F(ContentMgrTest, AStorageCardInsertedAndRemovedRenewsThePlaylists)
{
    ASSERT_EQ(ZanEventWindow::getInstance()->create(), S_OK);
    // Card changes reach the event window as messages, so this thread has to dispatch them while
    // it waits. The waits for the playlists do without it.
    auto pump = [](const std::function<bool()>& until) {
        return waitFor([&] {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            return until();
        });
    };
    fs::path card = m_device.root() / "card-content";
    fs::create_directories(card / "MUSIC");
    m_device.write("card-content/MUSIC/track.mp3", "x");
    // A relative entry, so the playlist does not depend on where the card appears.
    m_device.write("card-content/MUSIC/card.m3u", "track.mp3\n");
    {
        // The inner block ends the manager before the event window is destroyed below.
        KivoContentMgr manager;
        RecordingListener listener;
        // Added before init(), so that both events of the first pass are counted.
        manager.addListener(&listener);
        manager.init();
        auto playlists = [&] {
            Items items;
            manager.getPlaylists(items);
            return pathsOf(items);
        };
        ASSERT_TRUE(waitFor([&] { return listener.count(kContentEventPlaylistsChanged) == 2; }));
        EXPECT_EQ(playlists(), (std::vector<std::wstring> { L"\\PLAYLISTS\\mix.m3u" }));

        ASSERT_EQ(runDeviceTool({ "card", "insert", card.string() }), 0);
        ASSERT_TRUE(pump([&] { return listener.count(kContentEventStorageCardChanged) == 1; }));
        // The playlists were known, so the pass starts at the search: one more event 1.
        ASSERT_TRUE(waitFor([&] { return playlists().size() == 2; }));
        EXPECT_EQ(
            playlists(), (std::vector<std::wstring> { L"\\Storage Card\\MUSIC\\card.m3u", L"\\PLAYLISTS\\mix.m3u" }));
        // Two from the first pass and one from the pass after the insertion.
        EXPECT_EQ(listener.count(kContentEventPlaylistsChanged), 3u);
        EXPECT_EQ(runDeviceTool({ "card", "insert" }), 1); // one card at a time

        ASSERT_EQ(runDeviceTool({ "card", "remove" }), 0);
        ASSERT_TRUE(pump([&] { return listener.count(kContentEventStorageCardChanged) == 2; }));
        ASSERT_TRUE(waitFor([&] { return playlists().size() == 1; }));
        // The card folder disappears from the device along with the card.
        EXPECT_FALSE(fs::exists(m_device.root() / "Storage Card"));
        EXPECT_EQ(runDeviceTool({ "card", "remove" }), 1);
        // The listener is declared after the manager and so is destroyed first; it has to be taken
        // off while it still exists.
        manager.removeListener(&listener);
    }
    ZanEventWindow::destroyInstance();
}

} // namespace
