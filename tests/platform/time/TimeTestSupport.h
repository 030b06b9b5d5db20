// Calendar values and environment settings for the time tests.
#pragma once

#include "platform/time.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// The third field is the day of the week, which stays 0 and so is right only for Sundays. Values
// are narrowed without a check, which lets tests build impossible dates such as 30 February.
inline SYSTEMTIME systemTime(
    int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0)
{
    return { static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day), static_cast<WORD>(hour),
        static_cast<WORD>(minute), static_cast<WORD>(second), static_cast<WORD>(millisecond) };
}

inline ULONGLONG units(const FILETIME& time)
{
    // The high half is widened before the shift; shifting it as a 32-bit value by 32 would be
    // undefined.
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline FILETIME fileTime(ULONGLONG value)
{
    // The first cast keeps the low 32 bits, so units(fileTime(v)) gives v back.
    return { static_cast<DWORD>(value), static_cast<DWORD>(value >> 32) };
}

inline FILETIME fileTime(const SYSTEMTIME& time)
{
    FILETIME result {};
    SystemTimeToFileTime(&time, &result);
    return result;
}

// Sets (or, with none, removes) environment variables and the time zone; all come back on destruction.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> settings)
    {
        for (const auto& [name, value] : settings) {
            // The old value is copied into a string at once, since the pointer from getenv may not
            // survive the setenv that follows.
            const char* previous = std::getenv(name);
            m_saved.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
            apply(name, value);
        }
        // The C library keeps its own copy of the zone, so a changed TZ is made to count here, and
        // again after restoring.
        tzset();
    }
    ~ScopedEnvironment()
    {
        // Restoring backwards matters when a name is listed twice: the value saved first, which is
        // the original, is written last.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            apply(it->first, it->second);
        tzset();
    }
    // A copy would restore the same variables a second time, possibly over newer settings.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static void apply(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

inline bool hasZone(const char* name)
{
    return std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / name);
}

// A fixed "now" for this process while it lives.
class FixedNow {
public:
    explicit FixedNow(const SYSTEMTIME& utc) { velmora::platform::setNowForTest(true, fileTime(utc)); }
    // The end switches the fixed clock off and does not bring back an earlier one, so two of these
    // should not overlap.
    ~FixedNow() { velmora::platform::setNowForTest(false, FILETIME {}); }
    FixedNow(const FixedNow&) = delete;
    FixedNow& operator=(const FixedNow&) = delete;
};

} // namespace velmora::test
