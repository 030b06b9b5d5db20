/*
 * Checks how NMEA text becomes GPS records, first the test of a single sentence and then the
 * merging of sentences into epochs. The tests build their lines with nmeaSentence, which adds a
 * correct checksum, so a line is refused for its checksum only where a test damages it. epochsOf
 * feeds the lines in order to one parser and collects what comes out. The order matters, because
 * sentences without a time join the epoch that is open and later epochs keep earlier values.
 */
#include "gps/NmeaParser.h"

#include "platform/gps/NmeaText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using velmora::platform::GpsEpoch;
using velmora::platform::NmeaParser;
using velmora::platform::nmeaSentenceBody;

namespace {

const auto sentence = velmora::test::nmeaSentence;

// All epochs the lines make, the last one included.
std::vector<GpsEpoch> epochsOf(const std::vector<std::string>& lines)
{
    NmeaParser parser;
    std::vector<GpsEpoch> epochs;
    for (const std::string& line : lines) {
        if (auto epoch = parser.addLine(line)) epochs.push_back(*epoch);
    }
    // The last epoch has no following time stamp to complete it, so it must be fetched with
    // finish().
    if (auto epoch = parser.finish()) epochs.push_back(*epoch);
    return epochs;
}

constexpr DWORD s_fullFix = GPS_VALID_UTC_TIME | GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE | GPS_VALID_SPEED
    | GPS_VALID_HEADING | GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION;

// The position is in degrees and minutes run together: 3751.650,S means 37 degrees 51.65 minutes
// south, or about -37.8608.
const std::string s_rmc = "GPRMC,081836.00,A,3751.650,S,14507.360,E,000.5,360.0,130998,011.3,E";

// The refused lines differ in what is wrong. "$*00" has the right checksum for an empty body and
// is still refused; the overlong line and the one with a control character also carry correct
// checksums, so only their length or content can rule them out.
TEST(NmeaSentence, ChecksumAndShapeDecideWhetherASentenceIsRead)
{
    std::string good = sentence(s_rmc);
    std::string lowerHex = good;
    for (size_t i = lowerHex.size() - 2; i < lowerHex.size(); ++i)
        lowerHex[i] = static_cast<char>(std::tolower(lowerHex[i]));
    std::string wrongSum = good;
    // The replacement always differs from the digit that was there, so the sum is surely wrong.
    wrongSum.back() = wrongSum.back() == '0' ? '1' : '0';
    struct Case {
        std::string line;
        bool read;
    } cases[] = {
        { good, true }, { good + "\r\n", true }, { lowerHex, true }, { wrongSum, false },
        { good.substr(0, good.size() - 3), false }, // no checksum
        { good.substr(0, good.size() - 1), false }, // checksum cut short
        { good.substr(0, 30), false }, // truncated line
        { good.substr(1), false }, // no '$'
        { "", false }, { "$*00", false },
        { sentence(s_rmc + std::string(100, ',')), false }, // longer than any receiver writes
        { sentence("GPRMC,\x01,A"), false }, // control character
    };
    for (const Case& c : cases)
        EXPECT_EQ(nmeaSentenceBody(c.line).has_value(), c.read) << c.line;
}

// The first four lines belong to 08:18:36, as GSA and VTG carry no time of their own; the fifth
// starts a new epoch. Within an epoch later values replace earlier ones: speed 0.5 becomes 0.6 and
// dilution 1.5 becomes 1.2. The seconds of the day are 28800 + 1080 + 36 = 29916.
TEST(NmeaParser, MergesTheSentencesOfOneTimeStampIntoOneRecord)
{
    auto epochs = epochsOf({
        sentence(s_rmc),
        sentence("GPGGA,081836.00,3751.650,S,14507.360,E,1,05,1.5,280.2,M,-34.0,M,,"),
        sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.2,2.1"),
        sentence("GPVTG,360.0,T,348.7,M,000.6,N,001.1,K,A"),
        sentence("GPRMC,081837.00,A,3751.700,S,14507.400,E,001.0,010.0,130998,011.3,E"),
    });
    ASSERT_EQ(epochs.size(), 2u);
    const GPS_POSITION& first = epochs[0].position;
    EXPECT_EQ(first.dwVersion, GPS_VERSION_1);
    EXPECT_EQ(first.dwSize, sizeof(GPS_POSITION));
    EXPECT_EQ(first.dwValidFields, s_fullFix);
    EXPECT_NEAR(first.dblLatitude, -(37 + 51.65 / 60), 1e-9);
    EXPECT_NEAR(first.dblLongitude, 145 + 7.36 / 60, 1e-9);
    EXPECT_FLOAT_EQ(first.flSpeed, 0.6f); // the later sentence of the epoch wins
    EXPECT_FLOAT_EQ(first.flHorizontalDilutionOfPrecision, 1.2f);
    EXPECT_EQ(first.stUTCTime.wYear, 1998);
    EXPECT_EQ(first.stUTCTime.wMonth, 9);
    EXPECT_EQ(first.stUTCTime.wDay, 13);
    EXPECT_EQ(first.stUTCTime.wHour, 8);
    EXPECT_EQ(first.stUTCTime.wMinute, 18);
    EXPECT_EQ(first.stUTCTime.wSecond, 36);
    EXPECT_DOUBLE_EQ(*epochs[0].secondsOfDay, 8 * 3600 + 18 * 60 + 36);
    EXPECT_NEAR(epochs[1].position.dblLatitude, -(37 + 51.7 / 60), 1e-9);
    EXPECT_FLOAT_EQ(epochs[1].position.flSpeed, 1.0f);
}

// VTG and GSA have no time stamp, so their cases begin with a GGA without a fix, which opens an
// epoch and adds no valid bits. One bad coordinate spoils the pair: with 91.5 degrees or 61
// minutes of latitude, the good longitude is not valid either. An epoch comes out even when
// nothing in it is valid.
TEST(NmeaParser, ValidBitsFollowFixStatusQualityAndFixType)
{
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        DWORD valid;
    } cases[] = {
        { "rmc active", { s_rmc }, s_fullFix & ~GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION },
        { "rmc void", { "GPRMC,081836.00,V,3751.650,S,14507.360,E,000.5,360.0,130998,," }, 0 },
        { "gga with fix", { "GPGGA,081836.00,3751.650,S,14507.360,E,2,05,1.5,280.2,M,-34.0,M,," },
            GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE | GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION },
        { "gga without fix", { "GPGGA,081836.00,3751.650,S,14507.360,E,0,00,1.5,,M,,M,," }, 0 },
        { "vtg speed", { "GPGGA,081836.00,,,,,0,00,,,M,,M,,", "GPVTG,,T,,M,012.5,N,023.2,K,A" }, GPS_VALID_SPEED },
        { "vtg km/h only", { "GPGGA,081836.00,,,,,0,00,,,M,,M,,", "GPVTG,,T,,M,,N,018.52,K" }, GPS_VALID_SPEED },
        { "vtg not valid", { "GPGGA,081836.00,,,,,0,00,,,M,,M,,", "GPVTG,,T,,M,012.5,N,023.2,K,N" }, 0 },
        { "gsa no fix", { "GPGGA,081836.00,,,,,0,00,,,M,,M,,", "GPGSA,A,1,,,,,,,,,,,,,,," }, 0 },
        { "gsa 2d", { "GPGGA,081836.00,,,,,0,00,,,M,,M,,", "GPGSA,A,2,04,05,,,,,,,,,,,3.0,2.2,2.0" },
            GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION },
        { "latitude out of range", { "GPRMC,081836.00,A,9130.000,N,14507.360,E,,,,," }, 0 },
        { "minutes out of range", { "GPRMC,081836.00,A,3761.000,N,14507.360,E,,,,," }, 0 },
        { "bad hemisphere", { "GPRMC,081836.00,A,3751.650,X,14507.360,E,,,,," }, 0 },
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (const std::string& body : c.bodies)
            lines.push_back(sentence(body));
        auto epochs = epochsOf(lines);
        ASSERT_EQ(epochs.size(), 1u) << c.name;
        EXPECT_EQ(epochs[0].position.dwValidFields, c.valid) << c.name;
    }
}

// Five of these lines must leave no trace: the satellite list, the vendor sentence, the other
// talker, the line with text after its checksum and the one with a bad time. Any of the three RMC
// lines among them would otherwise bring in a latitude of 1 degree or an extra epoch. The final
// void sentence opens the second epoch, which has no valid bits but keeps the first one's position
// and its speed of 0.5.
TEST(NmeaParser, SkipsWhatItDoesNotReadAndKeepsLastKnownValues)
{
    auto epochs = epochsOf({
        sentence(s_rmc),
        "",
        sentence("GPGSV,1,1,02,01,40,083,46,02,17,308,41"),
        sentence("PGRME,15.0,M,45.0,M,25.0,M"),
        sentence("IIRMC,081836.50,A,0100.000,N,00100.000,E,099.0,000.0,130998,,"),
        sentence("GPRMC,081837.00,A,0100.000,N") + "X",
        sentence("GPRMC,bad,A,0100.000,N,00100.000,E,099.0,000.0,130998,,"),
        sentence("GPRMC,081838.00,V,,,,,,,130998,,"),
    });
    ASSERT_EQ(epochs.size(), 2u);
    EXPECT_NEAR(epochs[0].position.dblLatitude, -(37 + 51.65 / 60), 1e-9);
    EXPECT_EQ(epochs[1].position.dwValidFields, 0u);
    EXPECT_NEAR(epochs[1].position.dblLatitude, epochs[0].position.dblLatitude, 1e-12);
    EXPECT_FLOAT_EQ(epochs[1].position.flSpeed, 0.5f);
    EXPECT_EQ(epochs[1].position.stUTCTime.wSecond, 38);
}

} // namespace
