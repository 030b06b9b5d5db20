/*
 * Turns a written date and time into a UTC FILETIME in two stages. The text is first read strictly
 * from left to right into calendar fields and a zone, with one position passed by reference
 * through the small readers. The fields are then converted, either through the device's local time
 * or by subtracting the written offset. Failure at any point gives no value, and text left over
 * after the zone counts as failure.
 */
#include "device/IsoTime.h"

#include "platform/time.h"

#include <cstdint>

namespace velmora::device {

namespace {

// FILETIME counts in units of 100 nanoseconds: 60 seconds times 10,000,000.
constexpr std::int64_t unitsPerMinute = 600000000;

struct IsoTime {
    SYSTEMTIME fields {};
    bool local = true;
    int offsetMinutes = 0; // east of UTC, when not local
};

// Reads count digits at text[position]; none unless all are digits.
std::optional<int> digits(const std::string& text, size_t& position, size_t count)
{
    // On failure position stays where it was; it moves only after all the digits were read.
    if (position + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t index = position; index < position + count; ++index) {
        if (text[index] < '0' || text[index] > '9') return std::nullopt;
        value = value * 10 + (text[index] - '0');
    }
    position += count;
    return value;
}

// Moves on only when the character matches, so callers can try alternatives one after the other at
// the same place.
bool expect(const std::string& text, size_t& position, char character)
{
    if (position >= text.size() || text[position] != character) return false;
    ++position;
    return true;
}

// "Z", "+02:00", "+0200", "-05".
bool readZone(const std::string& text, size_t& position, IsoTime& time)
{
    if (position == text.size()) return true;
    // From here on some text follows the time, so it must be a zone; without one, local keeps its
    // default of true.
    time.local = false;
    if (expect(text, position, 'Z')) return position == text.size();
    // The sign has to be looked at before expect() steps past it. The index is in range because
    // the end of the text was handled above.
    int sign = text[position] == '-' ? -1 : 1;
    if (!expect(text, position, '+') && !expect(text, position, '-')) return false;
    auto hours = digits(text, position, 2);
    if (!hours) return false;
    int minutes = 0;
    if (position < text.size()) {
        // The result is ignored because the colon is optional: "+02:00" and "+0200" read the same,
        // while "+02:" fails for want of minutes.
        expect(text, position, ':');
        auto parsed = digits(text, position, 2);
        if (!parsed) return false;
        minutes = *parsed;
    }
    if (*hours > 14 || minutes > 59) return false;
    // The sign covers hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
    time.offsetMinutes = sign * (*hours * 60 + minutes);
    return position == text.size();
}

// "2026-06-21T04:30", with seconds, milliseconds and a zone optional; a blank may stand for the 'T'.
std::optional<IsoTime> parseIsoTime(const std::string& text)
{
    IsoTime time;
    size_t position = 0;
    auto year = digits(text, position, 4);
    if (!year || !expect(text, position, '-')) return std::nullopt;
    auto month = digits(text, position, 2);
    if (!month || !expect(text, position, '-')) return std::nullopt;
    auto day = digits(text, position, 2);
    if (!day || (!expect(text, position, 'T') && !expect(text, position, ' '))) return std::nullopt;
    auto hour = digits(text, position, 2);
    if (!hour || !expect(text, position, ':')) return std::nullopt;
    auto minute = digits(text, position, 2);
    if (!minute) return std::nullopt;
    int second = 0;
    int millisecond = 0;
    if (expect(text, position, ':')) {
        auto parsed = digits(text, position, 2);
        if (!parsed) return std::nullopt;
        second = *parsed;
        if (expect(text, position, '.')) {
            auto fraction = digits(text, position, 3);
            if (!fraction) return std::nullopt;
            millisecond = *fraction;
        }
    }
    if (!readZone(text, position, time)) return std::nullopt;
    // The 0 is the day of the week, which SystemTimeToFileTime ignores.
    time.fields
        = { static_cast<WORD>(*year), static_cast<WORD>(*month), 0, static_cast<WORD>(*day), static_cast<WORD>(*hour),
              static_cast<WORD>(*minute), static_cast<WORD>(second), static_cast<WORD>(millisecond) };
    return time;
}

std::optional<FILETIME> toUtc(const IsoTime& time)
{
    FILETIME given;
    // Dates and times out of range are caught here, as the reader only checks for digits:
    // "2026-02-30T10:00" parses but does not convert.
    if (!SystemTimeToFileTime(&time.fields, &given)) return std::nullopt;
    if (time.local) {
        FILETIME utc;
        if (!LocalFileTimeToFileTime(&given, &utc)) return std::nullopt;
        return utc;
    }
    ULARGE_INTEGER value;
    value.u.LowPart = given.dwLowDateTime;
    value.u.HighPart = given.dwHighDateTime;
    // Local time minus the offset is UTC: 04:30 at +02:00 takes off 120 * 600000000 units and
    // gives 02:30. A negative offset wraps in the unsigned cast, and the subtraction then adds it.
    value.QuadPart -= static_cast<ULONGLONG>(static_cast<std::int64_t>(time.offsetMinutes) * unitsPerMinute);
    return FILETIME { value.u.LowPart, value.u.HighPart };
}

} // namespace

std::optional<FILETIME> parseIsoTimeAsUtc(const std::string& text)
{
    std::optional<IsoTime> parsed = parseIsoTime(text);
    return parsed ? toUtc(*parsed) : std::nullopt;
}

} // namespace velmora::device
