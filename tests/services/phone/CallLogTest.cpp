// The call log over the device's store, filled by the device tool from another process.
#include "support/TempDevice.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <services/phone/CallLog.h>
#include <services/phone/CallLogDataItem.h>
#include <services/phone/DialNumber.h>
#include <string>
#include <thread>
#include <vector>

using velmora::test::runDeviceTool;

namespace {

// A device the device tool acts on.
struct PhoneDevice : velmora::test::TempDevice {
    // The base is built first, so root() can be used here, and the directory is there before a
    // test's first tool run.
    PhoneDevice() { std::filesystem::create_directories(root() / ".device"); }
};

// Returns void because a fatal gtest assertion needs it. A failed ASSERT leaves only this helper
// and the test goes on, so callers that depend on the calls check the count or the entries
// themselves.
void addCall(const std::string& kind, const std::string& number, const std::string& time, const std::string& name = {})
{
    std::vector<std::string> args { "call", "add", "--kind", kind, "--number", number, "--time", time };
    // Without a name the option is left out altogether, so the tool is never handed an empty one.
    if (!name.empty()) args.insert(args.end(), { "--name", name });
    ASSERT_EQ(runDeviceTool(args), 0);
}

// Passes a missing entry on as null, so a test can ask for an index past the end without
// dereferencing anything.
RefPtr<CallLogDataItem> itemAt(CallLog& log, int index)
{
    RefPtr<CallLogEntry> entry = log.getEntry(index);
    return entry ? RefPtr<CallLogDataItem>(CallLogDataItem::fromEntry(*entry)) : RefPtr<CallLogDataItem>();
}

} // namespace

TEST(CallLog, ClosedOrEmptyLogHasNoEntries)
{
    PhoneDevice device;
    CallLog log;
    EXPECT_EQ(log.getCount(), 0);
    EXPECT_FALSE(log.getEntry(0));
    ASSERT_TRUE(log.open());
    EXPECT_FALSE(log.open()) << "a second open keeps the log as it is";
    EXPECT_EQ(log.getCount(), 0);
    EXPECT_FALSE(log.getEntry(0));
    EXPECT_FALSE(log.getEntry(-1));
    // Closing twice must do no harm, and a closed log must open again.
    log.close();
    log.close();
    EXPECT_TRUE(log.open());
}

TEST(CallLog, EntriesNewestFirstWithKindsNamesAndUtcSeconds)
{
    PhoneDevice device;
    // Added oldest first, so index 0 has to be the call added last.
    addCall("missed", "+46701234567", "2026-03-01T08:00:00Z", "Anna Berg");
    // 10:30 at +02:00 is 08:30 UTC. A store that dropped the offset would give a time 7200 seconds
    // too late in the check of the middle entry.
    addCall("outgoing", "555 0100", "2026-03-01T10:30:00+02:00");
    addCall("incoming", "555-0101", "2026-03-02T09:15:00Z", "Jörg Öst");
    CallLog log;
    ASSERT_TRUE(log.open());
    ASSERT_EQ(log.getCount(), 3);

    RefPtr<CallLogDataItem> newest = itemAt(log, 0);
    ASSERT_TRUE(newest);
    EXPECT_TRUE(newest->isIncoming());
    EXPECT_EQ(newest->getName(), L"Jörg Öst");
    EXPECT_EQ(newest->getNumber(), L"555-0101");
    EXPECT_EQ(newest->getTime(), 1772442900); // 2026-03-02T09:15:00Z

    RefPtr<CallLogDataItem> middle = itemAt(log, 1);
    ASSERT_TRUE(middle);
    EXPECT_TRUE(middle->isOutgoing());
    EXPECT_EQ(middle->getName(), L"") << "no name gives an empty one";
    EXPECT_EQ(middle->getTime(), 1772353800); // 2026-03-01T08:30:00Z

    RefPtr<CallLogDataItem> oldest = itemAt(log, 2);
    ASSERT_TRUE(oldest);
    EXPECT_TRUE(oldest->isMissed());
    // Three entries have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_FALSE(itemAt(log, 3));
}

TEST(CallLog, UnknownKindIsShownAsMissed)
{
    // Kind 7 is neither incoming nor outgoing. A zero FILETIME is the start of 1601, long before
    // 1970, so the conversion has to stop at 0 rather than give a negative or wrapped time.
    CallLogEntry entry(FILETIME {}, 7, L"555", L"");
    RefPtr<CallLogDataItem> item(CallLogDataItem::fromEntry(entry));
    EXPECT_TRUE(item->isMissed());
    EXPECT_FALSE(item->isIncoming() || item->isOutgoing());
    EXPECT_EQ(item->getTime(), 0) << "a time before 1970 counts as 1970";
}

TEST(CallLog, LocalTimeFollowsTheZoneInForceAtTheCall)
{
    // The offset must come from the date of the call, not from today's: Stockholm is two hours
    // ahead of UTC in June (7200) and one hour in January (3600). The checks are EXPECTs, so
    // unsetenv is reached even when one fails.
    setenv("TZ", "Europe/Stockholm", 1);
    RefPtr<CallLogDataItem> summer(new CallLogDataItem(L"", L"555", 1, 1782036000)); // 2026-06-21T10:00:00Z
    RefPtr<CallLogDataItem> winter(new CallLogDataItem(L"", L"555", 1, 1767261600)); // 2026-01-01T10:00:00Z
    EXPECT_EQ(summer->getLocalTime(), 1782036000 + 7200);
    EXPECT_EQ(winter->getLocalTime(), 1767261600 + 3600);
    unsetenv("TZ");
}

TEST(CallLog, SeekAndReadStayTogetherAcrossThreads)
{
    PhoneDevice device;
    // Call 0 is the oldest and call 3 the newest, so entry 0 has number 555003 and entry 3 has
    // 555000. That is the 3 - reader in the check.
    for (int index = 0; index < 4; ++index)
        addCall("incoming", "55500" + std::to_string(index), "2026-03-0" + std::to_string(index + 1) + "T12:00:00Z");
    CallLog log;
    ASSERT_TRUE(log.open());
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader) {
        // The reader index is captured by value because the loop changes it. The rest is captured
        // by reference and outlives the threads, which are joined before the test ends. Each
        // thread wants its own index from the one shared log, so a seek by another thread between
        // a seek and its read shows up as a wrong number.
        readers.emplace_back([&, reader] {
            for (int round = 0; round < 50; ++round) {
                RefPtr<CallLogEntry> entry = log.getEntry(reader);
                if (!entry || entry->getNumber() != L"55500" + std::to_wstring(3 - reader)) ++wrong;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CallLog, PlacedCallIsRecordedAsOutgoingWithTheContactsName)
{
    PhoneDevice device;
    // The card's number has spaces and the dialled one has none, so the name is found only if
    // separators are ignored in the comparison.
    std::string cards = "BEGIN:VCARD\nVERSION:3.0\nN:Berg;Anna;;;\nTEL;TYPE=CELL:+46 70 123 45 67\nEND:VCARD\n";
    ASSERT_EQ(runDeviceTool({ "contacts", "import", device.write("cards.vcf", cards).string() }), 0);
    ASSERT_TRUE(dialNumber(L"+46701234567"));
    std::string shown;
    ASSERT_EQ(runDeviceTool({ "call", "log" }, &shown), 0);
    EXPECT_NE(shown.find("outgoing  +46701234567  Anna Berg"), std::string::npos) << shown;
    ASSERT_EQ(runDeviceTool({ "call", "end" }), 0);
    EXPECT_NE(runDeviceTool({ "call", "end" }), 0) << "no call is left to end";
}
