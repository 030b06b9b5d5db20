// Today's sunrise and sunset at a position, in local hours, for night mode.
#pragma once

#include <platform/time.h>

struct SunTimes {
    // 0 normal, 1 the sun stays up all day, 2 the sun stays down all day.
    int status = 0;
    // Local hours in the range 0 to 24; for status 1 and 2 the untouched values of the calculation.
    double sunrise = 0;
    double sunset = 0;
};

// Sunrise and sunset in UT hours for the sun's upper limb at the altitude -35/60 degree: 0 normal, +1 the sun
// never sets that day, -1 it never rises.
int sunRiseSetUniversalTime(
    int year, int month, int day, double longitude, double latitude, double& sunrise, double& sunset);

// The hours to subtract from UT for local time on a date, from the zone's answer: bias plus daylight bias while
// its daylight rule covers the date, bias plus standard bias otherwise. A zone that keeps one offset all year
// (TIME_ZONE_ID_UNKNOWN) still has its bias; false when the zone could not be read at all.
bool localHoursBehindUniversalTime(
    DWORD zoneId, const TIME_ZONE_INFORMATION& zone, int year, int month, int day, double& hours);

// The sun times for a local date at a position, in the process's time zone.
SunTimes computeSunTimes(int year, int month, int day, double longitude, double latitude);

// The whole hour (cut toward zero) and the minute (the fraction times 60, cut toward zero) as minutes of the day.
int minuteOfDay(double hours);
