// The on-disk drive logs: one folder per drive under "logs" in the program folder, named by the drive's start
// time (seconds since 1970, decimal), holding "log.dat", "addresses.txt", "name.txt" and "map.png".
//
// "log.dat" is a headerless run of 32-byte little-endian records: latitude, longitude, distance in km (IEEE
// doubles) and the time as a signed 64-bit integer (written sign-extended from 32 bits, read as its low 32).
// Both its writer and its readers open it without sharing, so a reader fails with E_HANDLE while a logger
// records into it. The functions have no lock of their own.
#pragma once

#include "services/location/DriveLogListEntry.h"
#include "services/location/TrackPoint.h"

#include <cstdint>
#include <platform/types.h>
#include <string>
#include <vector>

// 0x80070006: "log.dat" could not be opened, or an invalid handle was given.
constexpr HRESULT DRIVELOG_E_HANDLE = static_cast<HRESULT>(0x80070006);

// The program folder, "logs", a backslash and the id in decimal (no trailing backslash).
std::wstring driveLogFolder(std::int32_t id);
// The log folder, a backslash and the file name ("log.dat", "addresses.txt", "name.txt", "map.png", ...).
std::wstring driveLogFile(std::int32_t id, const wchar_t* fileName);
// The path of "map.png" and whether it exists. Always 0.
HRESULT driveLogMapFile(std::int32_t id, std::wstring* path, bool* exists);

// One record at the file position, as four 8-byte writes: 0, DRIVELOG_E_HANDLE, or E_FAIL (the record may then be
// partly written).
HRESULT writeTrackPoint(HANDLE file, const TrackPoint& point);
// One record, as four 8-byte reads: 0, DRIVELOG_E_HANDLE, or E_FAIL.
HRESULT readTrackPoint(HANDLE file, TrackPoint* point);
// All points, or a sample of at most maximum (at least 2) that always holds the first and the last. A torn last
// record is cut off the file for good. 0; DRIVELOG_E_HANDLE when "log.dat" cannot be opened (also while it is
// being recorded); E_FAIL otherwise (fewer than one whole record; the points then keep what was read).
HRESULT readDriveLogPoints(std::int32_t id, std::vector<TrackPoint>* points, std::uint32_t maximum);
// The first and the last point, or the one point of a one-point log.
HRESULT readDriveLogEnds(std::int32_t id, std::vector<TrackPoint>* points);

// Both emptied, then lines 1 and 2 of "addresses.txt". 0 when the departure was read, else E_FAIL.
HRESULT readDriveLogAddresses(std::int32_t id, std::wstring* departure, std::wstring* destination);
// Replaces "addresses.txt" (nothing without a departure); CR, LF and NUL are written as blanks. On success the
// registry hears DRIVELOG_EVENT_BOTH_ADDRESSES when a destination was written, else DRIVELOG_EVENT_DEPARTURE. A
// failed write leaves no file.
bool writeDriveLogAddresses(std::int32_t id, const std::wstring& departure, const std::wstring& destination);

// The first line of "name.txt"; without the file, the default name (formatDateTime of the id). A missing or
// empty first line leaves the name as it was.
void readDriveLogName(std::int32_t id, std::wstring* name);
// The trimmed name (nothing when only blanks), CR, LF and NUL as blanks; DRIVELOG_EVENT_NAME on success.
void writeDriveLogName(std::int32_t id, const std::wstring& name);
// The user's short date, "_", and the time as "hh':'mmtt", in local time: the default name of a drive.
void formatDateTime(std::int32_t seconds, std::wstring* text);

// Removes the log's files ("map.png.tmp" too) and its folder; failures are ignored.
void deleteDriveLog(std::int32_t id);
// The logs, newest first; only folders whose whole name is a decimal id in range, without leading zeros.
HRESULT listDriveLogs(std::vector<DriveLogListEntry>* list);
bool compareDriveLogIdsDescending(const DriveLogListEntry& first, const DriveLogListEntry& second);
