/*
 * Turns NMEA 0183 lines into position records, one for each time stamp. addLine() checks the
 * sentence, splits it into fields, closes the running epoch when the stamp changes and passes the
 * fields to the apply method of the sentence type. Values are gathered in m_last, which lives on
 * from epoch to epoch, while m_epochValid starts at zero for each epoch and marks the values that
 * belong to it. The last epoch comes out only when finish() is called after the input.
 */
#include "gps/NmeaParser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace velmora::platform {

namespace {

constexpr size_t s_longestSentence = 120; // the standard allows 82; some receivers write a little more
constexpr DWORD s_positionBits = GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE;
constexpr double s_knotsPerKmh = 1.0 / 1.852;

std::optional<int> hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

// from_chars ignores the locale and takes neither leading blanks nor a plus sign. The whole text
// must be used up: "1.5" passes, while "1.5x", " 1.5" and an empty field give nullopt.
std::optional<double> toNumber(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "hhmmss.ss" as seconds since midnight.
std::optional<double> toSecondsOfDay(std::string_view text)
{
    if (text.size() < 6) return std::nullopt;
    auto hours = toNumber(text.substr(0, 2));
    auto minutes = toNumber(text.substr(2, 2));
    auto seconds = toNumber(text.substr(4));
    // Seconds may run to just below 61, which leaves room for a leap second. "123519.5" gives 12 *
    // 3600 + 35 * 60 + 19.5 = 45319.5.
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds < 0 || *seconds >= 61)
        return std::nullopt;
    return *hours * 3600 + *minutes * 60 + *seconds;
}

// "ddmm.mmmm" or "dddmm.mmmm" with its hemisphere letter, as signed degrees.
std::optional<double> toDegrees(
    std::string_view text, std::string_view hemisphere, int degreeDigits, char negative, char positive)
{
    if (text.size() < static_cast<size_t>(degreeDigits) + 2 || hemisphere.size() != 1) return std::nullopt;
    if (hemisphere[0] != negative && hemisphere[0] != positive) return std::nullopt;
    // Degrees and minutes run together, so the fixed number of degree digits splits them:
    // "4807.038" with two digits is 48 + 7.038 / 60, about 48.1173, and 'S' makes it negative.
    auto degrees = toNumber(text.substr(0, degreeDigits));
    auto minutes = toNumber(text.substr(degreeDigits));
    if (!degrees || !minutes || *degrees < 0 || *minutes < 0 || *minutes >= 60) return std::nullopt;
    double value = *degrees + *minutes / 60.0;
    // Two degree digits mean a latitude, three a longitude. "9000.0" is still accepted as the
    // pole, "9000.1" is not.
    if (value > (degreeDigits == 2 ? 90.0 : 180.0)) return std::nullopt;
    return hemisphere[0] == negative ? -value : value;
}

bool isGnssTalker(std::string_view talker)
{
    static constexpr std::array<std::string_view, 7> s_talkers = { "GP", "GN", "GL", "GA", "GB", "BD", "GQ" };
    for (auto known : s_talkers) {
        if (talker == known) return true;
    }
    return false;
}

} // namespace

// The fields of one sentence, as views into the caller's line, so they must not be kept after
// addLine() returns. An index past the end gives an empty view, which lets the apply methods read
// trailing fields of a short sentence without checking its size.
struct NmeaParser::Fields {
    std::vector<std::string_view> values; // values[0] is the address, e.g. "GPRMC"

    std::string_view operator[](size_t index) const { return index < values.size() ? values[index] : ""; }
    size_t size() const { return values.size(); }
};

std::optional<std::string_view> nmeaSentenceBody(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    // The length is measured after the line end is gone, so the limit is the same with and without
    // one.
    if (line.size() < 4 || line.size() > s_longestSentence || line[0] != '$') return std::nullopt;
    size_t star = line.find('*');
    // Refuses a sentence with nothing between '$' and '*', and one with anything but exactly two
    // characters after the '*'.
    if (star == std::string_view::npos || star == 1 || star + 3 != line.size()) return std::nullopt;
    auto high = hexDigit(line[star + 1]);
    auto low = hexDigit(line[star + 2]);
    if (!high || !low) return std::nullopt;
    // The checksum is the XOR of all characters between '$' and '*': for "$AB*03" it is 0x41 ^
    // 0x42 = 0x03, which matches.
    unsigned sum = 0;
    for (size_t i = 1; i < star; ++i) {
        auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c > 0x7e) return std::nullopt;
        sum ^= c;
    }
    if (sum != static_cast<unsigned>(*high * 16 + *low)) return std::nullopt;
    return line.substr(1, star - 1);
}

NmeaParser::NmeaParser()
{
    // finish() copies m_last, so the version and size set here go out with each epoch.
    std::memset(&m_last, 0, sizeof(m_last));
    m_last.dwVersion = GPS_VERSION_1;
    m_last.dwSize = sizeof(GPS_POSITION);
}

std::optional<GpsEpoch> NmeaParser::addLine(std::string_view line)
{
    auto body = nmeaSentenceBody(line);
    if (!body) return std::nullopt;
    Fields fields;
    size_t start = 0;
    // Empty fields are kept: "a,,b" gives "a", "" and "b". The apply methods rely on this, as they
    // pick values by position.
    for (;;) {
        size_t comma = body->find(',', start);
        fields.values.push_back(body->substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Two letters of talker and three of type: "GPRMC" is "GP" and "RMC". Any other length is
    // skipped.
    std::string_view address = fields[0];
    if (address.size() != 5 || !isGnssTalker(address.substr(0, 2))) return std::nullopt;
    std::string_view type = address.substr(2);
    if (type != "RMC" && type != "GGA" && type != "GSA" && type != "VTG") return std::nullopt;

    std::optional<double> stamp;
    if (type == "RMC" || type == "GGA") {
        stamp = toSecondsOfDay(fields[1]);
        // Refused before the epoch is touched, since without its stamp the sentence cannot be
        // assigned to one.
        if (!stamp) return std::nullopt;
    }
    std::optional<GpsEpoch> completed;
    // GSA and VTG carry no stamp and join the epoch that is open. If one of them opened it, the
    // first stamp to arrive is adopted instead of starting another. With RMC at 123519, GGA at
    // 123519 and RMC at 123520, the third line returns the epoch of the first two.
    bool newEpoch = stamp && m_epochTime && *stamp != *m_epochTime;
    // Must come before setTime() and the apply calls, which overwrite m_last with values of the
    // new epoch.
    if (newEpoch) completed = finish();
    if (!m_epochOpen) startEpoch(stamp);
    if (stamp) {
        m_epochTime = stamp;
        setTime(*stamp);
    }
    if (type == "RMC") applyRmc(fields);
    if (type == "GGA") applyGga(fields);
    if (type == "GSA") applyGsa(fields);
    if (type == "VTG") applyVtg(fields);
    return completed;
}

std::optional<GpsEpoch> NmeaParser::finish()
{
    if (!m_epochOpen) return std::nullopt;
    m_epochOpen = false;
    GpsEpoch epoch { m_last, m_epochTime };
    // m_last may still hold values from earlier epochs; these bits tell the receiver which ones
    // this epoch really gave.
    epoch.position.dwValidFields = m_epochValid;
    return epoch;
}

void NmeaParser::startEpoch(std::optional<double> secondsOfDay)
{
    m_epochOpen = true;
    m_epochValid = 0;
    m_epochTime = secondsOfDay;
}

// Sets no validity bit, because a time without a date is not a full UTC time; applyRmc() sets it
// once it has the date. 45319.5 becomes 12:35:19 and 500 ms.
void NmeaParser::setTime(double secondsOfDay)
{
    auto whole = static_cast<unsigned>(secondsOfDay);
    m_last.stUTCTime.wHour = static_cast<WORD>(whole / 3600);
    m_last.stUTCTime.wMinute = static_cast<WORD>(whole / 60 % 60);
    m_last.stUTCTime.wSecond = static_cast<WORD>(whole % 60);
    m_last.stUTCTime.wMilliseconds = static_cast<WORD>(std::lround((secondsOfDay - whole) * 1000) % 1000);
}

// Stores both values or neither, so a latitude is never paired with the longitude of another fix.
// first is the index of the latitude: 3 in RMC, 2 in GGA.
bool NmeaParser::setLatitudeLongitude(const Fields& fields, size_t first)
{
    auto latitude = toDegrees(fields[first], fields[first + 1], 2, 'S', 'N');
    auto longitude = toDegrees(fields[first + 2], fields[first + 3], 3, 'W', 'E');
    if (!latitude || !longitude) return false;
    m_last.dblLatitude = *latitude;
    m_last.dblLongitude = *longitude;
    return true;
}

// $--RMC,time,status,lat,N/S,lon,E/W,knots,course,ddmmyy,...
void NmeaParser::applyRmc(const Fields& fields)
{
    // Any status but "A" means no valid fix: the epoch keeps its stamp but gains nothing from this
    // sentence.
    if (fields[2] != "A") return;
    if (setLatitudeLongitude(fields, 3)) m_epochValid |= s_positionBits;
    if (auto knots = toNumber(fields[7]); knots && *knots >= 0) {
        m_last.flSpeed = static_cast<float>(*knots);
        m_epochValid |= GPS_VALID_SPEED;
    }
    if (auto course = toNumber(fields[8]); course && *course >= 0 && *course <= 360) {
        m_last.flHeading = static_cast<float>(*course);
        m_epochValid |= GPS_VALID_HEADING;
    }
    std::string_view date = fields[9];
    if (date.size() != 6) return;
    auto day = toNumber(date.substr(0, 2));
    auto month = toNumber(date.substr(2, 2));
    // "94" becomes 1994 and "24" becomes 2024.
    auto year = toNumber(date.substr(4));
    if (day && month && year && *day >= 1 && *day <= 31 && *month >= 1 && *month <= 12 && *year >= 0) {
        m_last.stUTCTime.wDay = static_cast<WORD>(*day);
        m_last.stUTCTime.wMonth = static_cast<WORD>(*month);
        // Two digits: receivers date from 1980 on.
        m_last.stUTCTime.wYear = static_cast<WORD>(*year < 80 ? 2000 + *year : 1900 + *year);
        m_epochValid |= GPS_VALID_UTC_TIME;
    }
}

// $--GGA,time,lat,N/S,lon,E/W,quality,satellites,hdop,altitude,...
void NmeaParser::applyGga(const Fields& fields)
{
    auto quality = toNumber(fields[6]);
    // Quality 0 stands for no fix, so the position fields are not read.
    if (!quality || *quality <= 0) return;
    if (setLatitudeLongitude(fields, 2)) m_epochValid |= s_positionBits;
    // GSA fills the same field; within an epoch the later sentence wins.
    if (auto hdop = toNumber(fields[8]); hdop && *hdop > 0) {
        m_last.flHorizontalDilutionOfPrecision = static_cast<float>(*hdop);
        m_epochValid |= GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION;
    }
}

// $--GSA,mode,fix type,12 satellites,pdop,hdop,vdop
void NmeaParser::applyGsa(const Fields& fields)
{
    auto fixType = toNumber(fields[2]);
    // Fix type 1 means no fix, 2 a 2D and 3 a 3D fix.
    if (!fixType || *fixType < 2) return;
    // The address is field 0 and the satellites take fields 3 to 14, which puts pdop at 15 and
    // hdop at 16.
    if (auto hdop = toNumber(fields[16]); hdop && *hdop > 0) {
        m_last.flHorizontalDilutionOfPrecision = static_cast<float>(*hdop);
        m_epochValid |= GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION;
    }
}

// $--VTG,course,T,course,M,knots,N,km/h,K[,mode]
void NmeaParser::applyVtg(const Fields& fields)
{
    // Mode "N" marks the data as not valid. Sentences without a mode field give an empty view here
    // and are accepted.
    if (fields[9] == "N") return;
    auto knots = toNumber(fields[5]);
    if (!knots) {
        // Used only when the knots field has no number: 18.52 km/h gives 10 knots.
        if (auto kmh = toNumber(fields[7])) knots = *kmh * s_knotsPerKmh;
    }
    if (!knots || *knots < 0) return;
    m_last.flSpeed = static_cast<float>(*knots);
    m_epochValid |= GPS_VALID_SPEED;
}

} // namespace velmora::platform
