/*
 * Reads and writes the files of the drive logs, which live in one folder per log, named after its
 * id. The track is a row of fixed-size binary records, while the name and the addresses are text
 * files with one field per line. The id also serves as the start time in seconds since 1970, from
 * which the list and unnamed logs get their displayed name. Writers of text files replace the
 * whole file and notify the observer registry only after it has been closed, so an observer can
 * read the new content at once.
 */
#include "services/location/DriveLogStore.h"

#include "framework/base/InstallFolder.h"
#include "framework/base/TextConversion.h"
#include "services/location/DriveLogObserverRegistry.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cwchar>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/time.h>

namespace {

// Four fields of eight bytes: latitude at 0, longitude at 8, distance at 16 and time at 24.
// Changing this makes stored logs unreadable.
constexpr DWORD kRecordSize = 32;

// The lowest byte goes first whatever the processor's own order: 0x0102 is stored as 02, 01 and
// six zero bytes.
void putLittleEndian(unsigned char* out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t getLittleEndian(const unsigned char* in)
{
    std::uint64_t value = 0;
    // The cast must come before the shift; a byte would otherwise be widened to int only, too
    // narrow for shifts of 32 and more.
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

bool validHandle(HANDLE file)
{
    return file != nullptr && file != INVALID_HANDLE_VALUE;
}

// CR, LF and NUL would break the one-line-per-field layout; they are stored as blanks.
std::wstring oneLine(const std::wstring& text)
{
    std::wstring line = text;
    for (wchar_t& character : line)
        if (character == L'\r' || character == L'\n' || character == L'\0') character = L' ';
    return line;
}

// Writes the lines through a text-mode stream, replacing the file; a failed write deletes it.
bool writeLines(const std::wstring& path, const std::vector<std::wstring>& lines)
{
    // Opening in this mode empties an existing file at once, so its former content is lost even
    // when a later write fails.
    FILE* stream = _wfopen(path.c_str(), L"w");
    if (!stream) return false;
    bool ok = true;
    for (const std::wstring& line : lines) {
        std::string bytes = toMultiByte(oneLine(line));
        bytes += '\n';
        if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) ok = false;
    }
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here. The
    // file must also be closed before it is deleted.
    if (std::fclose(stream) != 0) ok = false;
    if (!ok) DeleteFileW(path.c_str());
    return ok;
}

// One line without its line end; false at the end of the stream.
bool readLine(FILE* stream, std::wstring* line)
{
    line->clear();
    wchar_t buffer[256];
    bool any = false;
    while (velmora_fgetws(buffer, static_cast<int>(sizeof buffer / sizeof buffer[0]), stream)) {
        any = true;
        line->append(buffer);
        // A line longer than the buffer arrives in pieces, which are joined until one ends with a
        // line feed or the stream ends.
        if (!line->empty() && line->back() == L'\n') break;
    }
    while (!line->empty() && (line->back() == L'\n' || line->back() == L'\r')) line->pop_back();
    // An empty line still counts as read; callers that need text must test for emptiness
    // themselves.
    return any;
}

// The offset is signed, so a negative one with FILE_END addresses records from the end.
bool seekTo(HANDLE file, LONGLONG offset, DWORD method)
{
    LARGE_INTEGER distance {};
    distance.QuadPart = offset;
    return SetFilePointerEx(file, distance, nullptr, method) != FALSE;
}

// A whole name of decimal digits without a leading zero, within the positive 32-bit range.
bool logIdFromName(const wchar_t* name, std::int32_t* id)
{
    std::wstring text = name;
    // Refusing a leading zero means an accepted id turns back into the same folder name; "007"
    // would otherwise lead to folder 7. The limit of ten digits also keeps the conversion below
    // from overflowing.
    if (text.empty() || text.size() > 10 || text[0] == L'0') return false;
    if (!std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) return false;
    std::int64_t value = std::stoll(text);
    // 2147483647 is the largest id accepted; 2147483648 also has ten digits but is refused here.
    if (value > 0x7fffffff) return false;
    *id = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

std::wstring driveLogFolder(std::int32_t id)
{
    return InstallFolder::instance()->getFolder() + L"logs\\" + intToString(id);
}

std::wstring driveLogFile(std::int32_t id, const wchar_t* fileName)
{
    return driveLogFolder(id) + L"\\" + fileName;
}

HRESULT driveLogMapFile(std::int32_t id, std::wstring* path, bool* exists)
{
    *path = driveLogFile(id, L"map.png");
    *exists = GetFileAttributesW(path->c_str()) != INVALID_FILE_ATTRIBUTES;
    return S_OK;
}

// One write of the whole record, so that a killed writer leaves at most one torn record at the end.
HRESULT writeTrackPoint(HANDLE file, const TrackPoint& point)
{
    if (!validHandle(file)) return DRIVELOG_E_HANDLE;
    unsigned char record[kRecordSize];
    putLittleEndian(record, std::bit_cast<std::uint64_t>(point.latitude));
    putLittleEndian(record + 8, std::bit_cast<std::uint64_t>(point.longitude));
    putLittleEndian(record + 16, std::bit_cast<std::uint64_t>(point.distanceKm));
    // The time is widened with its sign, so -1 becomes eight 0xFF bytes; readTrackPoint takes the
    // low 32 bits and gets -1 back.
    putLittleEndian(record + 24, static_cast<std::uint64_t>(static_cast<std::int64_t>(point.time)));
    DWORD written = 0;
    if (!WriteFile(file, record, kRecordSize, &written, nullptr) || written != kRecordSize) return E_FAIL;
    return S_OK;
}

HRESULT readTrackPoint(HANDLE file, TrackPoint* point)
{
    if (!validHandle(file)) return DRIVELOG_E_HANDLE;
    unsigned char record[kRecordSize];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes, so the count has to be checked as
    // well.
    if (!ReadFile(file, record, kRecordSize, &read, nullptr) || read != kRecordSize) return E_FAIL;
    point->latitude = std::bit_cast<double>(getLittleEndian(record));
    point->longitude = std::bit_cast<double>(getLittleEndian(record + 8));
    point->distanceKm = std::bit_cast<double>(getLittleEndian(record + 16));
    point->time = static_cast<std::int32_t>(static_cast<std::uint32_t>(getLittleEndian(record + 24)));
    return S_OK;
}

// Returns every record when there are at most maximum of them, otherwise an evenly spaced
// selection that ends with the last record. The output is cleared first, but a failure midway can
// leave the points read so far in it.
HRESULT readDriveLogPoints(std::int32_t id, std::vector<TrackPoint>* points, std::uint32_t maximum)
{
    points->clear();
    std::wstring path = driveLogFile(id, L"log.dat");
    // Write access is needed to cut off a torn record. Share mode 0 makes the open fail while
    // another handle to the file exists, so the cut cannot happen under a writer that is still
    // recording.
    HANDLE file = CreateFileW(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return DRIVELOG_E_HANDLE;
    auto fail = [file]() {
        CloseHandle(file);
        return E_FAIL;
    };
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < kRecordSize) return fail();
    LONGLONG count = size.QuadPart / kRecordSize;
    // A file of 100 bytes holds 3 whole records and is cut to 96. SetEndOfFile cuts at the file
    // pointer, which must then return to 0 because the plain loop below reads from wherever it
    // stands.
    if (size.QuadPart % kRecordSize != 0) {
        if (!seekTo(file, count * kRecordSize, FILE_BEGIN) || !SetEndOfFile(file) || !seekTo(file, 0, FILE_BEGIN))
            return fail();
    }
    TrackPoint point;
    // At least two points are needed for both ends, and a maximum of 1 would make the step divide
    // by zero.
    if (maximum < 2) maximum = 2;
    if (count <= maximum) {
        for (LONGLONG i = 0; i < count; ++i) {
            if (readTrackPoint(file, &point) != S_OK) return fail();
            points->push_back(point);
        }
        CloseHandle(file);
        return S_OK;
    }
    // The sampling runs in 32-bit floats, so the indexes taken are those of the stored logs' readers.
    float step = static_cast<float>(count) / static_cast<float>(maximum - 1);
    LONGLONG index = 0;
    float accumulator = 0;
    std::uint32_t taken = 0;
    // With 9 records and a maximum of 4 the step is 3: records 0, 3 and 6 are taken, index 9 ends
    // the loop, and record 8 is added afterwards. Stopping before the last index keeps the last
    // record from being added twice.
    while (index < count - 1) {
        if (!seekTo(file, index * kRecordSize, FILE_BEGIN) || readTrackPoint(file, &point) != S_OK) return fail();
        points->push_back(point);
        accumulator += step;
        index = static_cast<LONGLONG>(accumulator);
        if (++taken == maximum) break;
    }
    // Any torn tail is gone by now, so the last 32 bytes are exactly the last record.
    if (!seekTo(file, -static_cast<LONGLONG>(kRecordSize), FILE_END) || readTrackPoint(file, &point) != S_OK)
        return fail();
    points->push_back(point);
    CloseHandle(file);
    return S_OK;
}

HRESULT readDriveLogEnds(std::int32_t id, std::vector<TrackPoint>* points)
{
    return readDriveLogPoints(id, points, 2);
}

// Success depends on the departure alone; a file with one line gives S_OK and an empty
// destination.
HRESULT readDriveLogAddresses(std::int32_t id, std::wstring* departure, std::wstring* destination)
{
    departure->clear();
    destination->clear();
    FILE* stream = _wfopen(driveLogFile(id, L"addresses.txt").c_str(), L"r");
    if (!stream) return E_FAIL;
    bool gotDeparture = readLine(stream, departure) && !departure->empty();
    readLine(stream, destination);
    std::fclose(stream);
    return gotDeparture ? S_OK : E_FAIL;
}

bool writeDriveLogAddresses(std::int32_t id, const std::wstring& departure, const std::wstring& destination)
{
    // The first line is always the departure, so a destination cannot be stored without one; the
    // existing file stays as it is.
    if (departure.empty()) return false;
    std::vector<std::wstring> lines { departure };
    if (!destination.empty()) lines.push_back(destination);
    if (!writeLines(driveLogFile(id, L"addresses.txt"), lines)) return false;
    DriveLogObserverRegistry::notify(id, destination.empty() ? DRIVELOG_EVENT_DEPARTURE : DRIVELOG_EVENT_BOTH_ADDRESSES);
    return true;
}

// Without a name file the name is the start time taken from the id. When the file exists but its
// first line is empty, name keeps what the caller put in it.
void readDriveLogName(std::int32_t id, std::wstring* name)
{
    FILE* stream = _wfopen(driveLogFile(id, L"name.txt").c_str(), L"r");
    if (!stream) {
        formatDateTime(id, name);
        return;
    }
    std::wstring line;
    if (readLine(stream, &line) && !line.empty()) *name = line;
    std::fclose(stream);
}

void writeDriveLogName(std::int32_t id, const std::wstring& name)
{
    std::wstring trimmed = oneLine(name);
    // trimText works in place on a terminated buffer and cannot change the string's length, so the
    // length is measured again afterwards.
    trimmed.push_back(L'\0');
    trimText(trimmed.data());
    trimmed.resize(std::wcslen(trimmed.c_str()));
    // A name of blanks only is ignored and the stored name stays.
    if (trimmed.empty()) return;
    if (writeLines(driveLogFile(id, L"name.txt"), { trimmed })) DriveLogObserverRegistry::notify(id, DRIVELOG_EVENT_NAME);
}

void formatDateTime(std::int32_t seconds, std::wstring* text)
{
    // Seconds since 1970 to 100 ns units since 1601.
    std::uint64_t ticks = static_cast<std::uint64_t>(static_cast<std::int64_t>(seconds) + 11644473600LL) * 10000000ULL;
    // FILETIME holds the 64-bit count in two halves, the low one first.
    FILETIME utc { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
    FILETIME local {};
    SYSTEMTIME time {};
    text->clear();
    // A time that cannot be converted leaves the text empty.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return;
    wchar_t date[30] = {};
    wchar_t clock[30] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 30);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, L"hh':'mmtt", clock, 30);
    *text = std::wstring(date) + L"_" + clock;
}

// The files go first because RemoveDirectoryW fails on a folder that is not empty; any other file
// inside therefore keeps the folder. Files that do not exist are passed over.
void deleteDriveLog(std::int32_t id)
{
    for (const wchar_t* name : { L"map.png", L"map.png.tmp", L"log.dat", L"addresses.txt", L"name.txt" })
        DeleteFileW(driveLogFile(id, name).c_str());
    RemoveDirectoryW(driveLogFolder(id).c_str());
}

HRESULT listDriveLogs(std::vector<DriveLogListEntry>* list)
{
    list->clear();
    std::wstring pattern = InstallFolder::instance()->getFolder() + L"logs\\*.*";
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    // A missing logs folder counts as an empty list, not as an error.
    if (search == INVALID_HANDLE_VALUE) return S_OK;
    do {
        std::int32_t id = 0;
        // The digit rule also drops "." and "..". In this loop continue jumps to the FindNextFileW
        // condition, so the search still moves on.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !logIdFromName(found.cFileName, &id)) continue;
        DriveLogListEntry entry;
        entry.id = id;
        // No file of the log is opened here: the name is the start time even when name.txt exists,
        // and the departure address stays empty.
        formatDateTime(id, &entry.name);
        list->push_back(entry);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Since ids are start times, the newest drive comes first.
    std::sort(list->begin(), list->end(), compareDriveLogIdsDescending);
    return S_OK;
}

bool compareDriveLogIdsDescending(const DriveLogListEntry& first, const DriveLogListEntry& second)
{
    // The comparison must stay strict, since std::sort requires that an entry does not come before
    // itself.
    return first.id > second.id;
}
