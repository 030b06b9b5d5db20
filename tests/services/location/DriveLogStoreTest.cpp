/*
 * Checks how drive logs are kept on disk: track points in "log.dat", plus addresses, name and map
 * beside it in a folder named after the log id. The store is called with ids and device paths,
 * while the checks look at the same files through host paths below the temporary device's root.
 * The fixture sets the program folder, makes the log folder and subscribes an observer before each
 * test, so a write can be judged by its bytes, its result and its events. The registry is shared
 * by the process and stays shut once shut down, so the test that does this stands last.
 */
#include "services/location/DriveLogStore.h"

#include "framework/base/InstallFolder.h"
#include "services/location/DriveLogObserverRegistry.h"
#include "support/TempDevice.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <platform/files.h>
#include <platform/kernel.h>
#include <string>
#include <utility>
#include <vector>

using velmora::test::TempDevice;

namespace {

// The id doubles as the log's start time in Unix seconds and, in decimal, as its folder name.
constexpr std::int32_t kId = 1700000000;

// Keeps events in arrival order, so a comparison also catches extra, missing or swapped ones.
class RecordingObserver : public IDriveLogObserver {
public:
    void onDriveLogChanged(int logId, int event) override { events.emplace_back(logId, event); }
    std::vector<std::pair<int, int>> events;
};

// A program folder on a throw-away device, with an observer on kId.
class DriveLogStoreTest : public ::testing::Test {
protected:
    // The folder is made here because CreateFileW creates only the file, not the directories above
    // it.
    void SetUp() override
    {
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
        std::filesystem::create_directories(logFolder(kId));
        DriveLogObserverRegistry::create();
        ASSERT_TRUE(DriveLogObserverRegistry::subscribe(&m_observer, kId));
    }
    // The registry holds a pointer to a member of the fixture, so it has to go before the fixture
    // is destroyed.
    void TearDown() override { DriveLogObserverRegistry::unsubscribe(&m_observer, kId); }

    std::filesystem::path logFolder(std::int32_t id) const
    {
        return m_device.root() / "Program Files/Velmora/logs" / std::to_string(id);
    }
    std::filesystem::path logFile(const char* name) const { return logFolder(kId) / name; }
    // A missing file reads as an empty string. Binary mode keeps CR LF visible to the comparisons.
    std::string contents(const char* name) const
    {
        std::ifstream in(logFile(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // store can open the file right after.
    void writeRaw(const char* name, const std::string& bytes) const
    {
        std::ofstream(logFile(name), std::ios::binary) << bytes;
    }
    // n points whose latitude is their index.
    void writePoints(int n) const
    {
        // CREATE_ALWAYS lets a test call this repeatedly, each time starting a new log.
        HANDLE file = CreateFileW(driveLogFile(kId, L"log.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(writeTrackPoint(file, TrackPoint { double(i), -double(i), i * 0.5, 1000 + i }), S_OK);
        CloseHandle(file);
    }
    // Turns the points back into their record numbers. Small integers are exact in a double, so
    // the cast loses nothing.
    static std::vector<int> indexes(const std::vector<TrackPoint>& points)
    {
        std::vector<int> result;
        for (const TrackPoint& point : points) result.push_back(static_cast<int>(point.latitude));
        return result;
    }

    TempDevice m_device;
    RecordingObserver m_observer;
};

// The upper bound is included: range(0, 48, 2) has 25 values.
std::vector<int> range(int from, int to, int step)
{
    std::vector<int> values;
    for (int i = from; i <= to; i += step) values.push_back(i);
    return values;
}

} // namespace

TEST_F(DriveLogStoreTest, RecordIsThirtyTwoLittleEndianBytesAndANegativeTimeIsSignExtended)
{
    HANDLE file = CreateFileW(driveLogFile(kId, L"log.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_EQ(writeTrackPoint(file, TrackPoint { 1.5, -2.25, 3.0, -2 }), S_OK);
    CloseHandle(file);

    // Three doubles, then the time widened to 64 bits. 1.5 is 0x3FF8000000000000, so the low byte
    // first gives six zeros, F8, 3F.
    const unsigned char expected[32] = {
        0, 0, 0, 0, 0, 0, 0xF8, 0x3F,       // 1.5
        0, 0, 0, 0, 0, 0, 0x02, 0xC0,       // -2.25
        0, 0, 0, 0, 0, 0, 0x08, 0x40,       // 3.0
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // -2, all high bits set
    };
    std::string bytes = contents("log.dat");
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 32), 0);

    // Read back as the low 32 bits of the stored time.
    std::string other = bytes.substr(0, 24) + std::string("\x05\x00\x00\x00\x12\x34\x56\x78", 8);
    // The second record's time has 5 in its low half and other bytes above, so 5 comes back only
    // if the high half is ignored. The first still reads as -2, because FE FF FF FF alone is -2 in
    // 32 bits.
    writeRaw("log.dat", bytes + other);
    std::vector<TrackPoint> points;
    ASSERT_EQ(readDriveLogPoints(kId, &points, 50), S_OK);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].latitude, 1.5);
    EXPECT_EQ(points[0].longitude, -2.25);
    EXPECT_EQ(points[0].distanceKm, 3.0);
    EXPECT_EQ(points[0].time, -2);
    EXPECT_EQ(points[1].time, 5);

    EXPECT_EQ(writeTrackPoint(INVALID_HANDLE_VALUE, points[0]), DRIVELOG_E_HANDLE);
    EXPECT_EQ(readTrackPoint(nullptr, &points[0]), DRIVELOG_E_HANDLE);
}

TEST_F(DriveLogStoreTest, SamplingFollowsTheThirtyTwoBitFloatSteps)
{
    // The step is 100 / 49 = 2.04. The 25th value is 48.98, cut to 48, and the 26th is 51.02, so
    // the indexes change from even to odd. 25 even ones, 24 odd ones and the last point make 50.
    std::vector<int> hundred = range(0, 48, 2);
    for (int i : range(51, 97, 2)) hundred.push_back(i);
    hundred.push_back(99);
    std::vector<int> thousand;
    float accumulator = 0;
    // Adds the step repeatedly in 32-bit floats instead of multiplying, because the rounding adds
    // up and could cut to another index. The last point is appended separately, so it is present
    // whatever the steps hit.
    for (int i = 0; i < 49; ++i, accumulator += 1000.0f / 49.0f) thousand.push_back(static_cast<int>(accumulator));
    thousand.push_back(999);

    struct Case {
        int count;
        std::uint32_t maximum;
        std::vector<int> expected;
    };
    // With 3 points and a maximum of 2 the step is 3 / 1, which gives index 0 and then the last
    // point, 2. Logs no longer than the maximum come back whole, and a single point is not
    // doubled.
    const Case cases[] = {
        { 100, 50, hundred },
        { 1000, 50, thousand },
        { 50, 50, range(0, 49, 1) },
        { 3, 2, { 0, 2 } },
        { 2, 2, { 0, 1 } },
        { 1, 2, { 0 } },
    };
    for (const Case& item : cases) {
        writePoints(item.count);
        std::vector<TrackPoint> points;
        ASSERT_EQ(readDriveLogPoints(kId, &points, item.maximum), S_OK) << item.count;
        EXPECT_EQ(indexes(points), item.expected) << item.count << " of " << item.maximum;
    }
    // Pins the computed list to numbers worked by hand: multiples of 20.408 are 20.4, 40.8, 61.2
    // and 81.6, and 48 steps reach 979.6.
    EXPECT_EQ(std::vector<int>(thousand.begin(), thousand.begin() + 5), (std::vector<int> { 0, 20, 40, 61, 81 }));
    EXPECT_EQ(thousand[48], 979);

    writePoints(1);
    std::vector<TrackPoint> ends;
    ASSERT_EQ(readDriveLogEnds(kId, &ends), S_OK);
    EXPECT_EQ(indexes(ends), std::vector<int> { 0 });
    // The vector still holds the end of the one-point log, so this also shows that the call
    // replaces its contents.
    writePoints(7);
    ASSERT_EQ(readDriveLogEnds(kId, &ends), S_OK);
    EXPECT_EQ(indexes(ends), (std::vector<int> { 0, 6 }));
    EXPECT_EQ(ends[1].time, 1006);
}

TEST_F(DriveLogStoreTest, ATornLastRecordIsCutForGoodAndTooShortLogsFail)
{
    writePoints(3);
    // Three records are 96 bytes and the tail makes 100. Reading shortens the file itself back to
    // 96, so a read needs write access to the log.
    writeRaw("log.dat", contents("log.dat") + "torn");
    ASSERT_EQ(std::filesystem::file_size(logFile("log.dat")), 100u);
    std::vector<TrackPoint> points;
    ASSERT_EQ(readDriveLogPoints(kId, &points, 50), S_OK);
    EXPECT_EQ(indexes(points), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(std::filesystem::file_size(logFile("log.dat")), 96u);

    // One byte short of a record, and nothing at all. The vector is filled beforehand to show that
    // a failed read empties it.
    for (std::string bytes : { std::string(31, 'x'), std::string() }) {
        writeRaw("log.dat", bytes);
        points.assign(2, TrackPoint {});
        EXPECT_EQ(readDriveLogPoints(kId, &points, 50), E_FAIL) << bytes.size();
        EXPECT_TRUE(points.empty());
    }
    // A log that cannot be opened gives a different error from one that is too short.
    std::filesystem::remove(logFile("log.dat"));
    EXPECT_EQ(readDriveLogPoints(kId, &points, 50), DRIVELOG_E_HANDLE);
}

TEST_F(DriveLogStoreTest, GarbageRecordsReadWithoutHarmAndAHeldLogCannotBeRead)
{
    std::string garbage;
    // 295 bytes: nine whole records and a tail of 7, which the read cuts off to leave 288.
    for (int i = 0; i < 32 * 9 + 7; ++i) garbage.push_back(static_cast<char>(i * 37 + 11));
    writeRaw("log.dat", garbage);
    std::vector<TrackPoint> points;
    EXPECT_EQ(readDriveLogPoints(kId, &points, 2), S_OK);
    EXPECT_EQ(points.size(), 2u);
    EXPECT_EQ(std::filesystem::file_size(logFile("log.dat")), 32u * 9);

    // A logger holds "log.dat" without sharing while it records.
    HANDLE writer = CreateFileW(
        driveLogFile(kId, L"log.dat").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readDriveLogPoints(kId, &points, 50), DRIVELOG_E_HANDLE);
    // The delete reports nothing, so the file's presence is the check. The successful read after
    // the writer closes shows that the records survived.
    deleteDriveLog(kId);
    EXPECT_TRUE(std::filesystem::exists(logFile("log.dat")));
    CloseHandle(writer);
    EXPECT_EQ(readDriveLogPoints(kId, &points, 50), S_OK);
}

TEST_F(DriveLogStoreTest, AddressesAreWholeLinesWithTheirEvents)
{
    // Without a departure nothing is written and no event is sent, even though a destination is
    // given.
    EXPECT_FALSE(writeDriveLogAddresses(kId, L"", L"Somewhere"));
    EXPECT_FALSE(std::filesystem::exists(logFile("addresses.txt")));
    EXPECT_TRUE(m_observer.events.empty());
    std::wstring departure = L"x";
    std::wstring destination = L"y";
    EXPECT_EQ(readDriveLogAddresses(kId, &departure, &destination), E_FAIL);
    EXPECT_EQ(departure, L"");
    EXPECT_EQ(destination, L"");

    ASSERT_TRUE(writeDriveLogAddresses(kId, L"Hauptstra\u00dfe 1, M\u00fcnchen", L""));
    // The literal is split because the "e" would otherwise be taken as another hex digit of \x9f.
    EXPECT_EQ(contents("addresses.txt"), "Hauptstra\xc3\x9f" "e 1, M\xc3\xbcnchen\n");
    // CR, LF and NUL each become one space, so an address cannot spill into the next line and be
    // read as the destination. The length 5 keeps the NUL in the string.
    ASSERT_TRUE(writeDriveLogAddresses(kId, L"Start\r\nInjected", std::wstring(L"End\0X", 5)));
    EXPECT_EQ(contents("addresses.txt"), "Start  Injected\nEnd X\n");
    // One event per write: 4 without a destination, 5 with one, although the second write replaced
    // the departure too.
    EXPECT_EQ(m_observer.events, (std::vector<std::pair<int, int>> { { kId, 4 }, { kId, 5 } }));
    ASSERT_EQ(readDriveLogAddresses(kId, &departure, &destination), S_OK);
    EXPECT_EQ(departure, L"Start  Injected");
    EXPECT_EQ(destination, L"End X");

    // Files written elsewhere: CR LF line ends, and an empty first line.
    writeRaw("addresses.txt", "First\r\nSecond\r\n");
    ASSERT_EQ(readDriveLogAddresses(kId, &departure, &destination), S_OK);
    EXPECT_EQ(departure, L"First");
    EXPECT_EQ(destination, L"Second");
    writeRaw("addresses.txt", "\nSecond\n");
    // The result depends on the departure, yet the destination is still filled in.
    EXPECT_EQ(readDriveLogAddresses(kId, &departure, &destination), E_FAIL);
    EXPECT_EQ(departure, L"");
    EXPECT_EQ(destination, L"Second");
}

TEST_F(DriveLogStoreTest, NamesAreTrimmedAndDefaultToTheDate)
{
    std::wstring defaultName;
    formatDateTime(kId, &defaultName);
    EXPECT_NE(defaultName.find(L'_'), std::wstring::npos);
    std::wstring name;
    readDriveLogName(kId, &name);
    EXPECT_EQ(name, defaultName);

    // Trimming leaves nothing, so there is neither a file nor an event; the single event below
    // belongs to the next call.
    writeDriveLogName(kId, L" \t ");
    EXPECT_FALSE(std::filesystem::exists(logFile("name.txt")));
    writeDriveLogName(kId, L"  To work\nand back ");
    EXPECT_EQ(contents("name.txt"), "To work and back\n");
    EXPECT_EQ(m_observer.events, (std::vector<std::pair<int, int>> { { kId, 2 } }));
    name = L"old";
    readDriveLogName(kId, &name);
    EXPECT_EQ(name, L"To work and back");

    // Line breaks at the ends are trimmed away, while the NUL inside becomes a space.
    writeDriveLogName(kId, std::wstring(L"\r\nA\0B\n", 6));
    EXPECT_EQ(contents("name.txt"), "A B\n");

    writeRaw("name.txt", "\n");
    // Unlike a missing file, an empty first line leaves the caller's string untouched.
    name = L"kept";
    readDriveLogName(kId, &name);
    EXPECT_EQ(name, L"kept");
}

TEST_F(DriveLogStoreTest, FormatDateTimeUsesLocalTimeAndTheTwelveHourPicture)
{
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    tzset();
    std::wstring text;
    formatDateTime(1700000000, &text); // 2023-11-14 22:13:20 UTC
    // 22:13:20 becomes 10:13PM, without the seconds. Of the date only the day is checked, not its
    // layout.
    EXPECT_EQ(text.substr(text.find(L'_')), L"_10:13PM");
    EXPECT_NE(text.find(L"14"), std::wstring::npos);
}

TEST_F(DriveLogStoreTest, ListingTakesOnlyWholeDecimalNamesNewestFirst)
{
    std::vector<DriveLogListEntry> list { DriveLogListEntry {} };
    // Also removes the folder made by SetUp, which would otherwise be listed. A missing logs
    // folder is an empty list, not an error.
    std::filesystem::remove_all(m_device.root() / "Program Files/Velmora/logs");
    EXPECT_EQ(listDriveLogs(&list), S_OK);
    EXPECT_TRUE(list.empty());

    // Only "100" and "200" count. The others have letters, a leading zero or space, are zero, or
    // exceed the 32-bit limit of 2147483647.
    for (const char* name : { "100", "200", "abc", "123abc", "0123", "99999999999", "0", " 5" })
        std::filesystem::create_directories(m_device.root() / "Program Files/Velmora/logs" / name);
    m_device.write("Program Files/Velmora/logs/300", "a file, not a log");
    EXPECT_EQ(listDriveLogs(&list), S_OK);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 200);
    EXPECT_EQ(list[1].id, 100);
    std::wstring name;
    formatDateTime(200, &name);
    EXPECT_EQ(list[0].name, name);
    EXPECT_EQ(list[0].departureAddress, L"");
}

TEST_F(DriveLogStoreTest, DeletingRemovesTheLogsFilesAndFolder)
{
    writePoints(2);
    // With "log.dat" these are the files the delete must know by name, as one left over would keep
    // the folder.
    for (const char* name : { "map.png", "map.png.tmp", "addresses.txt", "name.txt" }) writeRaw(name, "x");
    std::wstring path;
    bool exists = false;
    EXPECT_EQ(driveLogMapFile(kId, &path, &exists), S_OK);
    EXPECT_TRUE(exists);
    EXPECT_EQ(path, L"\\Program Files\\Velmora\\logs\\1700000000\\map.png");
    deleteDriveLog(kId);
    EXPECT_FALSE(std::filesystem::exists(logFolder(kId)));
    // A missing map is still S_OK; only the flag tells whether the file is there.
    EXPECT_EQ(driveLogMapFile(kId, &path, &exists), S_OK);
    EXPECT_FALSE(exists);

    // A folder holding something else stays, without its log files.
    std::filesystem::create_directories(logFolder(kId));
    writePoints(1);
    writeRaw("notes", "kept");
    deleteDriveLog(kId);
    EXPECT_TRUE(std::filesystem::exists(logFile("notes")));
    EXPECT_FALSE(std::filesystem::exists(logFile("log.dat")));
}

namespace {

// Leaves from within its own call and subscribes another observer there.
class SelfRemovingObserver : public IDriveLogObserver {
public:
    void onDriveLogChanged(int logId, int event) override
    {
        ++calls;
        // Both calls change the subscriptions for this id while notify is still delivering to
        // them.
        DriveLogObserverRegistry::unsubscribe(this, logId);
        DriveLogObserverRegistry::subscribe(other, logId);
        lastEvent = event;
    }
    IDriveLogObserver* other = nullptr;
    int calls = 0;
    int lastEvent = 0;
};

} // namespace

TEST_F(DriveLogStoreTest, RegistryWalksACopyAndIsInertAfterShutdown)
{
    SelfRemovingObserver leaver;
    RecordingObserver late;
    leaver.other = &late;
    EXPECT_FALSE(DriveLogObserverRegistry::subscribe(nullptr, kId));
    ASSERT_TRUE(DriveLogObserverRegistry::subscribe(&leaver, kId));
    ASSERT_TRUE(DriveLogObserverRegistry::subscribe(&leaver, kId)); // once per id
    // Event 3 reaches the leaver but not the observer it adds, which is not in the copy being
    // walked. Event 4 then reaches the new one and not the leaver.
    EXPECT_TRUE(DriveLogObserverRegistry::notify(kId, 3));
    EXPECT_TRUE(DriveLogObserverRegistry::notify(kId, 4));
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_EQ(leaver.lastEvent, 3);
    EXPECT_EQ(late.events, (std::vector<std::pair<int, int>> { { kId, 4 } }));
    EXPECT_EQ(m_observer.events, (std::vector<std::pair<int, int>> { { kId, 3 }, { kId, 4 } }));
    // True means that the registry is running, not that anyone was listening.
    EXPECT_TRUE(DriveLogObserverRegistry::notify(kId + 1, 3));

    DriveLogObserverRegistry::shutdown();
    EXPECT_FALSE(DriveLogObserverRegistry::notify(kId, 5));
    EXPECT_FALSE(DriveLogObserverRegistry::subscribe(&late, kId));
    // Creating again does not undo the shutdown.
    DriveLogObserverRegistry::create();
    EXPECT_FALSE(DriveLogObserverRegistry::notify(kId, 5));
    EXPECT_EQ(late.events.size(), 1u);
    // Files are still written after shutdown; only the events stop.
    EXPECT_TRUE(writeDriveLogAddresses(kId, L"A", L"B"));
    EXPECT_EQ(m_observer.events.size(), 2u);
}
