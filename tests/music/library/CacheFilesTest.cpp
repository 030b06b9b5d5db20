// The cache files: layout, safe replacement through ".wrk" and ".tmp", damaged files, failing saves, and a cache
// read back by a new process.
#include "LibraryTestDevice.h"
#include "music/library/PlaylistDataItem.h"
#include "music/library/Serializer.h"
#include "support/ChildProcess.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <platform/utf.h>
#include <sys/resource.h>

using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

using Items = std::vector<RefPtr<PlaylistDataItem>>;

// Low byte first, whatever the byte order of the host: 0xCE03 becomes the bytes 03 CE 00 00.
std::string word(std::uint32_t value)
{
    return { static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
        static_cast<char>(value >> 24) };
}

// Both lengths count bytes and the texts have no terminator. An empty name still takes its length
// word, so the second playlist of twoPlaylists() is 4 + 0 + 4 + 16 + 4 + 4 = 32 bytes.
std::string record(const std::string& name, const std::string& path, std::int32_t count, std::int32_t type)
{
    return word(static_cast<std::uint32_t>(name.size())) + name + word(static_cast<std::uint32_t>(path.size())) + path
        + word(static_cast<std::uint32_t>(count)) + word(static_cast<std::uint32_t>(type));
}

// The null in the middle must be skipped and left out of the stored count. The last item has no
// track count set, which the file stores as -1.
Items twoPlaylists()
{
    RefPtr<PlaylistDataItem> rock = new PlaylistDataItem(L"Rock", L"\\MUSIC\\rock.m3u", kPlaylistTypeFile);
    rock->setTrackCount(4, true);
    return { rock, nullptr, new PlaylistDataItem(L"", L"\\PLAYLISTS\\x.pls", kPlaylistTypeFile) };
}

// 75 bytes: header and record count take 8, the two records 35 and 32. Tests compare the saved
// file with it byte for byte, so a change of the layout has to be made here too.
const std::string kTwoPlaylistsFile
    = word(0xCE03) + word(2) + record("Rock", "\\MUSIC\\rock.m3u", 4, 0) + record("", "\\PLAYLISTS\\x.pls", -1, 0);

std::vector<std::wstring> pathsOf(const Items& items)
{
    std::vector<std::wstring> paths;
    for (const RefPtr<PlaylistDataItem>& item : items)
        paths.push_back(item->getPath());
    return paths;
}

// This test program run again, on the same device (VELMORA_DEVICE is inherited), as a new process would.
int runChild(const std::string& test, std::string* out)
{
    // CacheChild::SetUp() looks for this variable. Without it the child test is skipped, and a
    // skipped test also exits with 0, so callers check the printed text as well as the status.
    setenv("VELMORA_LIBRARY_CACHE_CHILD", "1", 1);
    int status = runProgram({ "/proc/self/exe", "--gtest_filter=" + test }, out);
    unsetenv("VELMORA_LIBRARY_CACHE_CHILD");
    return status;
}

class CacheFilesTest : public ::testing::Test {
protected:
    // Must stay the first member: the paths below are initialised from it, in order of
    // declaration.
    LibraryTestDevice m_device;
    fs::path m_file = m_device.settingsFile("pls_cache");
    fs::path m_backup = m_device.settingsFile("pls_cache.tmp");
    fs::path m_work = m_device.settingsFile("pls_cache.wrk");
};

TEST_F(CacheFilesTest, SavesTheLayoutAndReadsItBack)
{
    fs::remove_all(m_device.root() / "Program Files" / "Velmora" / "settings");
    Serializer<PlaylistDataItem> cache(L"pls_cache");
    EXPECT_EQ(cache.filePath(), L"\\Program Files\\Velmora\\settings\\pls_cache");
    ASSERT_TRUE(cache.save(0xCE03, twoPlaylists())); // the settings folder is made
    EXPECT_EQ(m_device.readFile(m_file), kTwoPlaylistsFile);
    EXPECT_FALSE(fs::exists(m_backup));
    EXPECT_FALSE(fs::exists(m_work));

    // Starts at 0 so that a load which leaves the header alone is noticed.
    std::uint32_t header = 0;
    Items items = cache.load(&header);
    EXPECT_EQ(header, 0xCE03u);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->getName(), L"Rock");
    EXPECT_EQ(items[0]->getTrackCount(), 4u);
    EXPECT_EQ(items[1]->getName(), L"");
    EXPECT_EQ(items[1]->getPath(), L"\\PLAYLISTS\\x.pls");
}

TEST_F(CacheFilesTest, ReplacesSafelyThroughItsCompanions)
{
    Serializer<PlaylistDataItem> cache(L"pls_cache");
    // A backup left over from an earlier failure is replaced by a copy of the current file, then dropped.
    m_device.write("Program Files/Velmora/settings/pls_cache", "old");
    // The text differs from that of the current file, so a save that took this backup for the good
    // copy would not go unnoticed.
    m_device.write("Program Files/Velmora/settings/pls_cache.tmp", "stale");
    ASSERT_TRUE(cache.save(0xCE03, twoPlaylists()));
    EXPECT_EQ(m_device.readFile(m_file), kTwoPlaylistsFile);
    EXPECT_FALSE(fs::exists(m_backup));

    // Only the backup is there (the last save stopped after removing the file): it is moved back and read.
    fs::rename(m_file, m_backup);
    // The load itself does the recovery: afterwards the file is back under its own name and the
    // backup is gone.
    EXPECT_EQ(pathsOf(cache.load()), (std::vector<std::wstring> { L"\\MUSIC\\rock.m3u", L"\\PLAYLISTS\\x.pls" }));
    EXPECT_TRUE(fs::exists(m_file));
    EXPECT_FALSE(fs::exists(m_backup));

    // The steps refuse to run the wrong way round.
    EXPECT_FALSE(cache.commit());
    // An open read blocks both a second read and a write until closeRead(). An open write blocks
    // reading in the same way until commit().
    ASSERT_TRUE(cache.openForRead());
    EXPECT_FALSE(cache.openForWrite());
    EXPECT_FALSE(cache.openForRead());
    cache.closeRead();
    ASSERT_TRUE(cache.openForWrite());
    EXPECT_FALSE(cache.openForRead());
    EXPECT_TRUE(cache.commit()); // an empty file replaces the cache
    EXPECT_TRUE(cache.load().empty());
}

TEST_F(CacheFilesTest, AFailingSaveKeepsTheOldCache)
{
    Serializer<PlaylistDataItem> cache(L"pls_cache");
    ASSERT_TRUE(cache.save(0xCE03, twoPlaylists()));
    // A folder where the work file goes: it cannot be written.
    fs::create_directory(m_work);
    // The new list is empty, so its file would differ from the old one if any of it got through.
    EXPECT_FALSE(cache.save(0xCE03, {}));
    EXPECT_EQ(m_device.readFile(m_file), kTwoPlaylistsFile);
    // The cleanup after the failure must not take away a folder it did not make.
    EXPECT_TRUE(fs::is_directory(m_work));
    EXPECT_FALSE(fs::exists(m_backup));
    fs::remove(m_work);

    // A folder where the backup goes: the old file cannot be copied away, so it stays as it is.
    fs::create_directory(m_backup);
    // The inner folder keeps the backup folder from being removed as an empty directory, so the
    // obstacle cannot be cleared away.
    fs::create_directory(m_backup / "inside");
    EXPECT_FALSE(cache.save(0xCE03, {}));
    EXPECT_EQ(m_device.readFile(m_file), kTwoPlaylistsFile);
    // Here the work file could be written before the backup step failed, so the failed save has to
    // remove it again.
    EXPECT_FALSE(fs::exists(m_work));
}

TEST_F(CacheFilesTest, AFileSizeLimitFailsTheSaveAndKeepsTheOldCache)
{
    ASSERT_TRUE(Serializer<PlaylistDataItem>(L"pls_cache").save(0xCE03, twoPlaylists()));
    std::string out;
    // The limit is set in a child because it stays with the process and would hit the tests that
    // run after this one.
    EXPECT_EQ(runChild("CacheChild.SavesUnderAFileSizeLimit", &out), 0);
    EXPECT_NE(out.find("save: failed"), std::string::npos) << out;
    EXPECT_EQ(m_device.readFile(m_file), kTwoPlaylistsFile);
    EXPECT_FALSE(fs::exists(m_work));
}

TEST_F(CacheFilesTest, DamagedFilesReadAsEmptyOrUpToTheDamage)
{
    // A row holds the raw bytes of the file and the number of items that load() must return for
    // them.
    struct Case {
        const char* name;
        std::string bytes;
        size_t expected;
    };
    const std::string rock = record("Rock", "\\MUSIC\\rock.m3u", 4, 0);
    // An impossible count rejects the whole file, even though a whole record follows it. A count
    // that is merely too high keeps what was read: in "cut record" the second record ends after 10
    // bytes, inside its path length, so one item is left. Records beyond the count are ignored.
    const Case cases[] = {
        { "empty", "", 0 },
        { "header only", word(0xCE03), 0 },
        { "absurd count", word(0xCE03) + word(0x7FFFFFFF) + rock, 0 },
        { "negative count", word(0xCE03) + word(0xFFFFFFFF) + rock, 0 },
        { "absurd length", word(0xCE03) + word(1) + word(0x7FFFFFFF) + std::string(64, 'x'), 0 },
        { "cut record", word(0xCE03) + word(2) + rock + rock.substr(0, 10), 1 },
        { "count short of the records", word(0xCE03) + word(1) + rock + rock, 1 },
        { "garbage", std::string(300, '\xff'), 0 },
    };
    // One serializer serves all rows, so a load that fails must not leave the file open for the
    // next one.
    Serializer<PlaylistDataItem> cache(L"pls_cache");
    for (const Case& test : cases) {
        m_device.write("Program Files/Velmora/settings/pls_cache", test.bytes);
        EXPECT_EQ(cache.load().size(), test.expected) << test.name;
    }
    fs::remove(m_file);
    EXPECT_TRUE(cache.load().empty());
}

TEST_F(CacheFilesTest, SurvivesARestart)
{
    ASSERT_TRUE(Serializer<PlaylistDataItem>(L"pls_cache").save(0xCE03, twoPlaylists()));
    std::string out;
    EXPECT_EQ(runChild("CacheChild.PrintsTheCache", &out), 0);
    // The second count was stored as -1 and is read as 0. The text is searched for because the
    // test runner prints its own lines around it.
    EXPECT_NE(out.find("\\MUSIC\\rock.m3u|4\n\\PLAYLISTS\\x.pls|0\n"), std::string::npos) << out;
}

TEST_F(CacheFilesTest, EveryFuzzCorpusFileReadsWithoutHarm)
{
    for (const char* corpus : { "pls_cache", "state_cache" }) {
        // Files of both folders go through the playlist reader, so the state_cache ones give it
        // input laid out for another reader.
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(VELMORA_FUZZ_CORPUS_DIR) / corpus)) {
            m_device.write("Program Files/Velmora/settings/pls_cache", m_device.readFile(entry.path()));
            for (const RefPtr<PlaylistDataItem>& item : Serializer<PlaylistDataItem>(L"pls_cache").load())
                EXPECT_LE(item->getPath().size(), static_cast<size_t>(kPlaylistRecordTextLimit)) << entry.path();
        }
    }
}

// The children of the tests above; skipped when run on their own.
class CacheChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VELMORA_LIBRARY_CACHE_CHILD")) GTEST_SKIP() << "run by CacheFilesTest";
        // The child makes no LibraryTestDevice, so it has to set the install folder itself before
        // the cache path is built.
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
    }
};

TEST_F(CacheChild, PrintsTheCache)
{
    for (const RefPtr<PlaylistDataItem>& item : Serializer<PlaylistDataItem>(L"pls_cache").load())
        std::printf("%s|%u\n", velmora::platform::toUtf8(item->getPath()).c_str(), item->getTrackCount());
}

TEST_F(CacheChild, SavesUnderAFileSizeLimit)
{
    Items many;
    // Each record takes 16 + 38 + 12 = 66 bytes, so the file would need 8 + 200 * 66 = 13208
    // bytes, far above the limit of 1024.
    for (int index = 0; index < 200; ++index)
        many.push_back(new PlaylistDataItem(L"A long playlist name to pass the limit", L"\\MUSIC\\x.m3u", 0));
    // By default this signal ends the process. When it is ignored, the write fails with an error
    // instead and save() can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit { 1024, 1024 };
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is printed and not checked here; the parent test looks for "save: failed" in the
    // output.
    std::printf("save: %s\n", Serializer<PlaylistDataItem>(L"pls_cache").save(0xCE03, many) ? "done" : "failed");
}

} // namespace
