// The phone calls: the call log's records and positions, and which call requests are refused.
#include "support/TempDevice.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <platform/kernel.h>
#include <platform/phone.h>
#include <platform/shell.h>

using velmora::test::runDeviceTool;

namespace {

struct PhoneDevice : velmora::test::TempDevice {
    PhoneDevice() { std::filesystem::create_directories(root() / ".device"); }
};

// Gives 0 when there is no call, which is also what the variable starts with.
DWORD status()
{
    DWORD value = 0;
    RegistryGetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", &value);
    return value;
}

} // namespace

TEST(PhoneCalls, CallLogPositionsAndRecords)
{
    PhoneDevice device;
    // This time lies 155287 days and 8 hours after the start of 1601, or 13416825600 s; the
    // entry's start time holds that times ten million.
    ASSERT_EQ(runDeviceTool({ "call", "add", "--kind", "incoming", "--number", "555", "--name", "Anna", "--time",
                  "2026-03-01T08:00:00Z" }),
        0);
    HANDLE log = nullptr;
    ASSERT_EQ(PhoneOpenCallLog(&log), S_OK);
    // The 99 makes sure that the position checked below was written by the call.
    DWORD position = 99;
    ASSERT_EQ(PhoneSeekCallLog(log, CALLLOGSEEK_END, 0, &position), S_OK);
    EXPECT_EQ(position, 1u);
    // With one record the end is position 1, so 2 lies beyond it.
    EXPECT_EQ(PhoneSeekCallLog(log, CALLLOGSEEK_BEGINNING, 2, &position), E_FAIL);
    EXPECT_EQ(PhoneSeekCallLog(log, static_cast<CALLLOGSEEK>(3), 0, &position), E_INVALIDARG);
    // Back to the record, because the seek to the end left the position behind it.
    ASSERT_EQ(PhoneSeekCallLog(log, CALLLOGSEEK_BEGINNING, 0, &position), S_OK);

    CALLLOGENTRY entry {};
    EXPECT_EQ(PhoneGetCallLogEntry(log, &entry), E_INVALIDARG) << "the size must be set";
    entry.cbSize = sizeof entry;
    ASSERT_EQ(PhoneGetCallLogEntry(log, &entry), S_OK);
    EXPECT_EQ(entry.iom, IOM_INCOMING);
    EXPECT_STREQ(entry.pszNumber, L"555");
    EXPECT_STREQ(entry.pszName, L"Anna");
    EXPECT_EQ(entry.pszNote, nullptr);
    // 2026-03-01T08:00:00Z in 100 ns units since 1601.
    EXPECT_EQ((static_cast<ULONGLONG>(entry.ftStartTime.dwHighDateTime) << 32) | entry.ftStartTime.dwLowDateTime,
        134168256000000000ull);
    // The number and the name belong to the caller once the entry is read; the note is null, so
    // there is nothing more to free.
    LocalFree(entry.pszNumber);
    LocalFree(entry.pszName);
    // The successful read moved the position on from 0 to 1, the end of the log.
    EXPECT_EQ(PhoneGetCallLogEntry(log, &entry), E_FAIL) << "past the last record";
    EXPECT_EQ(PhoneCloseCallLog(log), S_OK);
    // A closed handle is no longer known, so a second close is refused.
    EXPECT_EQ(PhoneCloseCallLog(log), E_HANDLE);
}

TEST(PhoneCalls, RefusedCallRequestsChangeNothing)
{
    PhoneDevice device;
    // In turn: no number, an empty one, a plus without digits, a line break, a semicolon with a
    // word, and a full-width letter p. The plain p in the accepted number further down is allowed.
    const wchar_t* const numbers[] = { nullptr, L"", L"+", L"555\n1", L"555;reboot", L"ｐ555" };
    for (const wchar_t* number : numbers) {
        PHONEMAKECALLINFO call { sizeof call, PMCF_DEFAULT, number, nullptr, nullptr, nullptr, 0 };
        EXPECT_EQ(PhoneMakeCall(&call), ERROR_INVALID_PARAMETER);
    }
    // The size field must match the structure exactly.
    PHONEMAKECALLINFO wrongSize { 28, PMCF_DEFAULT, L"555", nullptr, nullptr, nullptr, 0 };
    EXPECT_EQ(PhoneMakeCall(&wrongSize), ERROR_INVALID_PARAMETER);
    PHONEMAKECALLINFO unknownFlag { sizeof(PHONEMAKECALLINFO), 0x100, L"555", nullptr, nullptr, nullptr, 0 };
    EXPECT_EQ(PhoneMakeCall(&unknownFlag), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(PhoneMakeCall(nullptr), ERROR_INVALID_PARAMETER);
    // None of the refused requests may have started a call.
    EXPECT_EQ(status(), 0u);

    PHONEMAKECALLINFO call { sizeof call, PMCF_DEFAULT, L"+46 (70) 123-45.67 p1#", nullptr, L"Desk", nullptr, 0 };
    ASSERT_EQ(PhoneMakeCall(&call), 0);
    EXPECT_EQ(status(), 0x20000u) << "calling until the call ends";
    std::string shown;
    ASSERT_EQ(runDeviceTool({ "call", "log" }, &shown), 0);
    EXPECT_NE(shown.find("outgoing  +46 (70) 123-45.67 p1#  Desk"), std::string::npos) << shown;
    // The outgoing call is still open, so a second one cannot come in.
    EXPECT_NE(runDeviceTool({ "call", "incoming", "556" }), 0) << "busy";
    // Answering turns the outgoing call into a connected one, which has a status value of its own.
    ASSERT_EQ(runDeviceTool({ "call", "answer" }), 0);
    EXPECT_EQ(status(), 0x20000000u);
    ASSERT_EQ(runDeviceTool({ "call", "end" }), 0);
    EXPECT_EQ(status(), 0u);
}

TEST(PhoneCalls, DeviceToolRefusesBadRequests)
{
    PhoneDevice device;
    // Malformed requests: missing, unknown or surplus words, a bad number, kind or time, and an
    // option without its value.
    const std::vector<std::vector<std::string>> requests = {
        { "call" },
        { "call", "ring" },
        { "call", "incoming" },
        { "call", "incoming", "x1" },
        { "call", "incoming", "555", "--nick", "A" },
        { "call", "answer", "now" },
        { "call", "add", "--kind", "dropped", "--number", "555", "--time", "2026-03-01T08:00:00Z" },
        { "call", "add", "--kind", "missed", "--number", "555", "--time", "yesterday" },
        { "call", "add", "--kind", "missed", "--number", "555" },
        { "call", "add", "--kind", "missed", "--number", "555", "--time", "2026-03-01T08:00:00Z", "--time" },
    };
    for (const std::vector<std::string>& request : requests)
        EXPECT_EQ(runDeviceTool(request), 2) << request.size() << " words, second: " << (request.size() > 1 ? request[1] : "");
    // Without the surplus word the request is well formed and fails for lack of a call, hence 1
    // and not 2.
    EXPECT_EQ(runDeviceTool({ "call", "answer" }), 1) << "no call to answer";
    EXPECT_EQ(runDeviceTool({ "call", "miss" }), 1);
}
