/*
 * Computes sunrise and sunset from the sun's position and the observer's coordinates, then shifts
 * them to local time. The calculation works in degrees and in UT hours: the sun's position gives
 * the time it stands due south, and half its daily arc is taken off and added on. The zone's
 * offset is chosen for the requested date, not for the moment of the call. The results are wrapped
 * into one day only after that offset is applied.
 */
#include "services/location/SunTimes.h"

#include <cmath>

namespace {

constexpr double s_radians = 0.017453292519943295;
constexpr double s_degrees = 57.29577951308232;

double revolution(double x)
{
    // floor rounds down for negative angles too, so the result stays in 0 to 360: -30 gives -30 +
    // 360 = 330.
    return x - 360.0 * std::floor(x / 360.0);
}

double rev180(double x)
{
    // Brings an angle to the range -180 to 180, the shortest way round: 270 gives floor(1.25) = 1
    // and so -90.
    return x - 360.0 * std::floor(x / 360.0 + 0.5);
}

double sind(double x)
{
    return std::sin(x * s_radians);
}

double cosd(double x)
{
    return std::cos(x * s_radians);
}

double atan2d(double y, double x)
{
    return s_degrees * std::atan2(y, x);
}

// Right ascension, declination and distance of the sun on day d.
void sunPosition(double d, double& rightAscension, double& declination, double& distance)
{
    double meanAnomaly = revolution(356.047 + 0.9856002585 * d);
    double perihelion = 282.9404 + 4.70935e-5 * d;
    double eccentricity = 0.016709 - 1.151e-9 * d;
    // A single correction step instead of an iteration of Kepler's equation; this is enough
    // because the eccentricity is only about 0.0167.
    double eccentricAnomaly
        = meanAnomaly + eccentricity * s_degrees * sind(meanAnomaly) * (1.0 + eccentricity * cosd(meanAnomaly));
    double x = cosd(eccentricAnomaly) - eccentricity;
    double y = std::sqrt(1.0 - eccentricity * eccentricity) * sind(eccentricAnomaly);
    distance = std::sqrt(x * x + y * y);
    double longitude = atan2d(y, x) + perihelion;
    // atan2d gives at most 180 and the perihelion is near 283, so one subtraction is enough.
    if (longitude >= 360.0) longitude -= 360.0;

    x = distance * cosd(longitude);
    y = distance * sind(longitude);
    double obliquity = 23.4393 - 3.563e-7 * d;
    // z needs the ecliptic y, so it must be computed before the next line overwrites y.
    double z = y * sind(obliquity);
    y = y * cosd(obliquity);
    rightAscension = atan2d(y, x);
    declination = atan2d(z, std::sqrt(x * x + y * y));
}

// Days since 2000-01-01 of a date, for ordering dates within one year.
long dayNumber(int year, int month, int day)
{
    // The integer divisions must truncate. 2000-01-01 gives 734000 - 3500 + 30 + 1 - 730530 = 1.
    return 367L * year - 7L * (year + (month + 9) / 12) / 4 + 275L * month / 9 + day - 730530L;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int s_days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : s_days[month - 1];
}

// 0 Sunday ... 6 Saturday.
int dayOfWeek(int year, int month, int day)
{
    static const int s_offsets[12] = { 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4 };
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year.
    if (month < 3) --year;
    return (year + year / 4 - year / 100 + year / 400 + s_offsets[month - 1] + day) % 7;
}

// The day of the month on which a zone's change happens in a year: a yearly rule (wYear 0) names the n-th
// weekday of its month, 5 the last one; a rule with a year names its day.
int transitionDay(const SYSTEMTIME& rule, int year)
{
    if (rule.wYear != 0) return rule.wDay;
    // Adding 7 keeps the remainder from going negative. For the last Sunday of October 2024, the
    // 1st is a Tuesday (2), so first is 1 + 5 = 6; week 5 gives 34, which the loop brings back to
    // 27.
    int first = 1 + (rule.wDayOfWeek - dayOfWeek(year, rule.wMonth, 1) + 7) % 7;
    int day = first + 7 * (rule.wDay - 1);
    while (day > daysInMonth(year, rule.wMonth))
        day -= 7;
    return day;
}

} // namespace

int sunRiseSetUniversalTime(
    int year, int month, int day, double longitude, double latitude, double& sunrise, double& sunset)
{
    // The day number at local noon: 15 degrees east is 15/360 of a day, one hour, earlier than at
    // Greenwich.
    double d = static_cast<double>(dayNumber(year, month, day)) + 0.5 - longitude / 360.0;
    double siderealTime = revolution(revolution(818.9874 + 0.985647352 * d) + 180.0 + longitude);

    double rightAscension = 0;
    double declination = 0;
    double distance = 0;
    sunPosition(d, rightAscension, declination, distance);

    double southTime = 12.0 - rev180(siderealTime - rightAscension) / 15.0;
    // The sun's apparent radius shrinks with distance; at distance 1 the altitude is about -0.85
    // degree.
    double altitude = -35.0 / 60.0 - 0.2666 / distance;
    double c = (sind(altitude) - sind(latitude) * sind(declination)) / (cosd(latitude) * cosd(declination));
    // Stays 0 when the sun never rises, so both times equal southTime; a c of 0 means 90 degrees,
    // or 6 hours each side.
    double halfArc = 0;
    int result = 0;
    if (c >= 1.0) {
        result = -1;
    } else if (c <= -1.0) {
        result = +1;
        halfArc = 12.0;
    } else {
        halfArc = s_degrees * std::acos(c) / 15.0;
    }
    sunrise = southTime - halfArc;
    sunset = southTime + halfArc;
    return result;
}

bool localHoursBehindUniversalTime(
    DWORD zoneId, const TIME_ZONE_INFORMATION& zone, int year, int month, int day, double& hours)
{
    if (zoneId == TIME_ZONE_ID_INVALID) return false;
    bool daylight = false;
    if (zoneId != TIME_ZONE_ID_UNKNOWN && zone.DaylightDate.wMonth != 0 && zone.StandardDate.wMonth != 0) {
        long date = dayNumber(year, month, day);
        long daylightStart = dayNumber(year, zone.DaylightDate.wMonth, transitionDay(zone.DaylightDate, year));
        // Where daylight time runs across the new year, its start lies after its end, and the
        // dates outside the gap between them count as daylight.
        long standardStart = dayNumber(year, zone.StandardDate.wMonth, transitionDay(zone.StandardDate, year));
        // The day of a change counts as the time it changes to: most of its hours are.
        if (daylightStart < standardStart)
            daylight = date >= daylightStart && date < standardStart;
        else
            daylight = date >= daylightStart || date < standardStart;
    }
    // The biases are minutes: 300 with a daylight bias of -60 gives 240, or 4 hours behind UT.
    LONG minutes = zone.Bias + (daylight ? zone.DaylightBias : zone.StandardBias);
    hours = static_cast<double>(minutes) / 60.0;
    return true;
}

SunTimes computeSunTimes(int year, int month, int day, double longitude, double latitude)
{
    SunTimes times;
    int result = sunRiseSetUniversalTime(year, month, day, longitude, latitude, times.sunrise, times.sunset);
    if (result != 0) {
        times.status = result > 0 ? 1 : 2;
        return times;
    }
    TIME_ZONE_INFORMATION zone {};
    DWORD zoneId = GetTimeZoneInformation(&zone);
    double behind = 0;
    // If the zone cannot be read, the times stay in UT and are not wrapped.
    if (localHoursBehindUniversalTime(zoneId, zone, year, month, day, behind)) {
        for (double* hours : { &times.sunrise, &times.sunset }) {
            *hours -= behind;
            while (*hours < 0)
                *hours += 24.0;
            while (*hours >= 24.0)
                *hours -= 24.0;
        }
    }
    return times;
}

int minuteOfDay(double hours)
{
    int hour = static_cast<int>(hours);
    int minute = static_cast<int>((hours - hour) * 60.0);
    return hour * 60 + minute;
}
