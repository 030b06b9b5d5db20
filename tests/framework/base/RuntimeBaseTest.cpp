/*
 * Pins down the small building blocks the rest of the framework rests on: number parsing, text
 * formatting and trimming, code page conversion, reference counting, record serialization and time
 * arithmetic. Most tests run a table of inputs and expected results chosen at the limits, such as
 * the ends of the int32 range, an exactly full buffer or the second before midnight. The reference
 * counting tests share a probe class that counts its deletions in a variable outside the object.
 * Tests that change process-wide state, the global locale or the test clock, put it back at their
 * end.
 */
#include "framework/base/ISerializable.h"
#include "framework/base/NumberFormatException.h"
#include "framework/base/RefPtr.h"
#include "framework/base/TextConversion.h"
#include "framework/base/TimeConversion.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <locale>
#include <map>
#include <platform/time.h>
#include <sstream>
#include <thread>
#include <vector>

namespace {

TEST(ParseNumber, ReadsTheLeadingNumber)
{
    // Leading white space and a sign are accepted, and reading stops at the first character that
    // is no digit. The last two rows are the ends of the int32 range.
    const std::pair<const wchar_t*, std::int32_t> cases[] = {
        { L" 42abc", 42 },
        { L"-17", -17 },
        { L"\t+8 items", 8 },
        { L"2147483647", INT_MAX },
        { L"-2147483648", INT_MIN },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseNumber(text), expected) << text;
}

TEST(ParseNumber, ThrowsForTextsThatAreNoInt32)
{
    // Three texts hold no digits to read; the others are numbers out of range, two of them by
    // exactly one.
    for (const wchar_t* text : { L"", L"abc", L" -", L"99999999999", L"2147483648", L"-2147483649" }) {
        try {
            parseNumber(text);
            // Reached only if nothing was thrown. ADD_FAILURE records the failure and lets the
            // loop go on to the next text.
            ADD_FAILURE() << "no exception for " << testing::PrintToString(std::wstring(text));
        } catch (const NumberFormatException& exception) {
            EXPECT_EQ(exception.getMessage(),
                L"NumberFormatException: could not convert (" + std::wstring(text) + L") to a number\n.");
        }
    }
}

TEST(TextHelpers, FormatDuration)
{
    // Hours are padded to two digits but not limited to them. The largest input is 1193046 * 3600
    // + 28 * 60 + 15 = 4294967295 seconds.
    const std::pair<std::uint32_t, const wchar_t*> cases[] = {
        { 0, L"00:00:00" },
        { 59, L"00:00:59" },
        { 3725, L"01:02:05" },
        { 360000, L"100:00:00" },
        { UINT_MAX, L"1193046:28:15" },
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(formatDuration(seconds), expected) << seconds;
}

TEST(TextHelpers, TrimText)
{
    // Only ASCII white space is trimmed: the no-break space in the last row stays.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        { L"  two words \t\n", L"two words" },
        { L" \t\r\n\v\f ", L"" },
        { L"", L"" },
        { L"x", L"x" },
        { L"a\u00a0", L"a\u00a0" },
    };
    for (const auto& [input, expected] : cases) {
        // trimText changes the characters in place, so it gets a writable copy. The string object
        // keeps its old length, which is why the result is compared up to the terminator.
        std::wstring text = input;
        trimText(text.data());
        EXPECT_STREQ(text.c_str(), expected) << testing::PrintToString(std::wstring(input));
    }
    trimText(nullptr);
}

// Groups thousands with '.', as German does.
class GroupingPunctuation : public std::numpunct<wchar_t> {
protected:
    wchar_t do_thousands_sep() const override { return L'.'; }
    // Each char of the result is a group size, so this is the number 3 and not the digit; the last
    // size repeats for all higher groups.
    std::string do_grouping() const override { return "\3"; }
};

TEST(TextHelpers, IntToStringIgnoresTheProcessLocale)
{
    // A stream created under this locale would write 1.234.567. The locale object owns the facet
    // and deletes it, so there is no delete here.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingPunctuation));
    EXPECT_EQ(intToString(1234567), L"1234567");
    EXPECT_EQ(intToString(-5), L"-5");
    EXPECT_EQ(intToString(INT_MIN), L"-2147483648");
    // The global locale is shared by the whole process and would otherwise affect later tests.
    std::locale::global(previous);
}

TEST(TextConversion, CallerBufferIsAlwaysTerminated)
{
    // A length of 0 means up to the terminator. The buffer size counts bytes and includes the
    // terminator.
    struct Case {
        const wchar_t* text;
        int length;
        int bufferSize;
        const char* expected; // null: does not fit
    };
    const Case cases[] = {
        { L"abc", 0, 4, "abc" }, // exact fit: three bytes and the terminator
        { L"abc", 0, 3, nullptr }, // one byte short
        { L"abcdef", 3, 4, "abc" }, // a given length
        { L"\u00e9t\u00e9", 0, 6, "\xc3\xa9t\xc3\xa9" }, // UTF-8 needs five bytes
        { L"\u00e9t\u00e9", 0, 5, nullptr },
    };
    for (const Case& c : cases) {
        char buffer[8];
        // The fill makes stray writes visible. The buffer is larger than the largest size in the
        // table, so the byte just behind the declared size can be checked.
        std::memset(buffer, 'x', sizeof buffer);
        char* result = wideToAnsiAlloc(c.text, c.length, buffer, c.bufferSize);
        if (c.expected) {
            EXPECT_EQ(result, buffer);
            EXPECT_STREQ(buffer, c.expected);
        } else {
            EXPECT_EQ(result, nullptr);
            // On failure the buffer holds an empty string, not a cut-off one.
            EXPECT_STREQ(buffer, "");
        }
        EXPECT_EQ(buffer[c.bufferSize], 'x') << "wrote past the buffer";
    }

    wchar_t wide[4];
    // Here the capacity counts wide characters: five UTF-8 bytes become three characters and fit
    // with the terminator, while "four" would need 5.
    EXPECT_EQ(ansiToWideAlloc("\xc3\xa9t\xc3\xa9", 0, wide, 4), wide);
    EXPECT_STREQ(wide, L"\u00e9t\u00e9");
    EXPECT_EQ(ansiToWideAlloc("four", 0, wide, 4), nullptr);
    EXPECT_STREQ(wide, L"");
}

TEST(TextConversion, CodePagesAndNewBlocks)
{
    // Without a buffer the function allocates one with new[], which the caller must release with
    // delete[].
    char* western = wideToAnsiAlloc(L"\u00e9\u20ac", 0, nullptr, 0, 1252);
    ASSERT_NE(western, nullptr);
    EXPECT_STREQ(western, "\xe9\x80");
    delete[] western;

    wchar_t* back = ansiToWideAlloc("\xe9\x80", 0, nullptr, 0, 1252);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, L"\u00e9\u20ac");
    delete[] back;

    char* ansi = wstringToAnsiAlloc(L"Gr\u00fc\u00dfe");
    ASSERT_NE(ansi, nullptr);
    // The literal is split because a hex escape takes every hex digit that follows, and the e
    // would become part of it.
    EXPECT_STREQ(ansi,
        "Gr\xc3\xbc\xc3\x9f"
        "e");
    delete[] ansi;

    // The ANSI code page is UTF-8; bytes that are not UTF-8 are read as Windows-1252.
    EXPECT_EQ(toMultiByte(L"\u00e9"), "\xc3\xa9");
    EXPECT_EQ(toWide("caf\xc3\xa9"), L"caf\u00e9");
    // The length 4 ends the input right after the byte 0xE9. That byte alone is not valid UTF-8,
    // so the Windows-1252 reading applies.
    EXPECT_EQ(ansiToWString("caf\xe9 au lait", 4), L"caf\u00e9");
    EXPECT_EQ(ansiStringFromWide(L"abc", 0), "abc");
    EXPECT_EQ(toWide(""), L"");
    EXPECT_EQ(wideToAnsiAlloc(nullptr, 0, nullptr, 0), nullptr);
}

// Counts its deletions in a counter owned by the test, which can still be read when the object is
// gone. The counter must outlive the probe.
class Probe : public RefObject {
public:
    explicit Probe(std::atomic<int>& deletions)
        : m_deletions(deletions)
    {
    }
    ~Probe() override { ++m_deletions; }

private:
    std::atomic<int>& m_deletions;
};

TEST(RefObject, ReleaseReportsWhatRemainsAndDeletesAtTheLast)
{
    std::atomic<int> deletions = 0;
    // A new object starts with no references, so two addRef calls give 2 and the first release
    // reports 1.
    auto* probe = new Probe(deletions);
    probe->addRef();
    probe->addRef();
    EXPECT_EQ(probe->release(), 1);
    EXPECT_EQ(deletions, 0);
    // This release deletes the object; probe must not be used after it.
    EXPECT_EQ(probe->release(), 0);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(
        Probe(deletions).getObjectInfoStr(), L"No additional info!(getObjectInfoStr not overridden by the class)");
}

TEST(RefObject, ConcurrentHoldersDeleteExactlyOnce)
{
    std::atomic<int> deletions = 0;
    // This reference is held until the threads are joined, so the count cannot reach zero while
    // they run, however their copies interleave.
    RefPtr<Probe> shared(new Probe(deletions));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            // Each round adds and drops one reference, 80000 pairs over the four threads. Without
            // atomic counting some updates would be lost, and the object would be deleted too
            // early or not at all.
            for (int k = 0; k < 20000; ++k)
                RefPtr<Probe> copy = shared;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(deletions, 0);
    shared = nullptr;
    EXPECT_EQ(deletions, 1);
}

TEST(RefPtr, SelfAssignmentKeepsTheObject)
{
    std::atomic<int> deletions = 0;
    RefPtr<Probe> pointer(new Probe(deletions));
    // The holder has the only reference. Releasing the old pointer before adding to the new one
    // would delete the object here.
    pointer = pointer.get();
    const RefPtr<Probe>& same = pointer;
    pointer = same;
    EXPECT_EQ(deletions, 0);
    pointer->addRef();
    EXPECT_EQ(pointer->release(), 1) << "only the holder's own reference is left";
    pointer = nullptr;
    EXPECT_EQ(deletions, 1);
}

TEST(RefPtr, MapPairsHoldTheirOwnReferences)
{
    std::atomic<int> deletions = 0;
    std::map<int, RefPtr<Probe>> map;
    {
        RefPtr<Probe> object(new Probe(deletions));
        // The pair takes a reference of its own, so the object survives when the local holder goes
        // at the end of the block.
        map.insert(makeRefPtrPair(7, object));
    }
    // The copy adds one more reference and becomes the last holder once the map is cleared.
    auto copy = copyRefPtrPair(*map.begin());
    map.clear();
    EXPECT_EQ(deletions, 0);
    copy.second = nullptr;
    EXPECT_EQ(deletions, 1);
}

// A record of one text and one number. The stream carries no field names, so reading must follow
// the order of writing.
class Address : public ISerializable {
public:
    void serialize(std::ostream& out) override
    {
        writeText(out, m_text);
        writeInt32(out, m_number);
    }
    void deserialize(std::istream& in) override
    {
        m_text = readText(in);
        m_number = readInt32(in);
    }

    std::wstring m_text;
    std::int32_t m_number = 0;
};

TEST(ISerializable, KeepsTheRecordLayout)
{
    Address address;
    address.m_text = L"K\u00f6ln";
    address.m_number = -2;
    std::ostringstream out;
    address.serialize(out);
    // The count is in UTF-8 bytes, not characters: four characters give 5 bytes. With 4 bytes for
    // the count and 4 for the number, low byte first, that makes 13.
    EXPECT_EQ(out.str(), std::string("\x05\0\0\0K\xc3\xb6ln\xfe\xff\xff\xff", 13));

    std::istringstream in(out.str());
    Address read;
    read.deserialize(in);
    EXPECT_EQ(read.m_text, address.m_text);
    EXPECT_EQ(read.m_number, -2);

    Address empty;
    std::ostringstream emptyOut;
    empty.serialize(emptyOut);
    EXPECT_EQ(emptyOut.str(), std::string(8, '\0'));
}

TEST(ISerializable, DamagedCountFailsTheStream)
{
    // The count claims 2147483647 bytes and only three follow. The stream must end up failed and
    // the text empty.
    std::istringstream huge(std::string("\xff\xff\xff\x7f"
                                        "abc",
        7));
    Address address;
    address.deserialize(huge);
    EXPECT_TRUE(huge.fail());
    EXPECT_EQ(address.m_text, L"");

    // A count of -5 reads as an empty text without failing the stream, and the number is taken
    // from right behind the count.
    std::istringstream negative(std::string("\xfb\xff\xff\xff\x09\0\0\0", 8));
    address.deserialize(negative);
    EXPECT_FALSE(negative.fail());
    EXPECT_EQ(address.m_text, L"");
    EXPECT_EQ(address.m_number, 9);
}

TEST(TimeConversion, EpochArithmetic)
{
    // File times count units of 100 ns since 1601; this value is the start of 1970, and 10000000
    // units make a second.
    EXPECT_EQ(fileTimeToUnixSeconds(116444736000000000ull), 0u);
    EXPECT_EQ(fileTimeToUnixSeconds(116444736000000000ull + 10000000ull * 86400), 86400u);
    EXPECT_EQ(fileTimeToUnixSeconds(0), 0u) << "a time before 1970 must not wrap";

    SYSTEMTIME time {};
    ASSERT_TRUE(unixSecondsToSystemTime(&time, 1700000000)); // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(time.wYear, 2023);
    EXPECT_EQ(time.wMonth, 11);
    EXPECT_EQ(time.wDay, 14);
    EXPECT_EQ(time.wHour, 22);
    EXPECT_EQ(time.wMinute, 13);
    EXPECT_EQ(time.wSecond, 20);
    EXPECT_EQ(secondsSince1970(time), 1700000000u);

    // The third field is the day of the week and the fourth the day, so this is 30 February. An
    // impossible date gives 0.
    SYSTEMTIME invalid { 2024, 2, 0, 30, 0, 0, 0, 0 };
    EXPECT_EQ(secondsSince1970(invalid), 0u);
}

TEST(TimeConversion, DayHelpersAroundMidnight)
{
    // With UTC as the local zone, local midnight falls on a multiple of 86400 and the sums below
    // hold on every machine.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-03-14 15:00:00 UTC
    const std::uint64_t units = (1710428400ull + 11644473600ull) * 10000000ull;
    velmora::platform::setNowForTest(true, FILETIME { static_cast<DWORD>(units), static_cast<DWORD>(units >> 32) });
    SYSTEMTIME local {};
    GetLocalTime(&local);
    ASSERT_EQ(local.wHour, 15);
    const std::int64_t now = static_cast<std::int64_t>(secondsSince1970(local));
    const std::int64_t midnight = now - 15 * 3600;
    const std::int64_t day = 86400;

    struct Case {
        std::int64_t t;
        bool today;
        bool yesterday;
        std::int64_t days;
    };
    // The steps fall at midnight, not at multiples of 24 hours from now. daysAgo gives 1 for today
    // as well as yesterday and grows by one at each earlier midnight.
    const Case cases[] = {
        { now + 3600, true, false, 1 }, // later than now
        { midnight, true, false, 1 }, // today's first second
        { midnight - 1, false, true, 1 }, // yesterday's last second
        { midnight - day, false, true, 1 }, // yesterday's first second
        { midnight - day - 1, false, false, 2 }, // the day before yesterday
        { midnight - 2 * day, false, false, 2 },
        { midnight - 2 * day - 1, false, false, 3 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isToday(c.t), c.today) << now - c.t;
        EXPECT_EQ(isYesterday(c.t), c.yesterday) << now - c.t;
        EXPECT_EQ(daysAgo(c.t), c.days) << now - c.t;
    }
    // Gives the real clock back to the tests that follow.
    velmora::platform::setNowForTest(false, FILETIME {});
}

} // namespace
